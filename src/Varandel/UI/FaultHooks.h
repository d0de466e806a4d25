#pragma once

namespace varandel::ui {

// The test hook `throw-test <where>` (present only with VARANDEL_TEST_HOOKS=1 in the environment)
// makes one of the app's entry points throw "a test fault in <where>"; the app is expected to log
// it and go on. The command's table has the handler itself ("command") and a main-queue task
// ("queue"); this adds what only the running app has: a run-loop timer ("timer") and a Qt slot run
// by a timer ("slot").
void addFaultHooks();

} // namespace varandel::ui
