/*
 * Wraps the handler of the existing `throw-test` command so that a run-loop timer and a Qt timer
 * can be made to throw as well, while other arguments still reach the handler it replaced.
 */
#include "Varandel/UI/FaultHooks.h"

#include "Brevant/Commands.h"
#include "Host/Desktop/RunLoop.h"

#include <QTimer>

#include <stdexcept>
#include <string>

namespace varandel::ui {

void addFaultHooks() {
    auto command = brevant::Commands::command("throw-test");
    if (!command || !command->run) return;
    command->run = [table = command->run](std::vector<std::string> arguments,
                                          brevant::Commands::ReplyCallback reply) {
        const std::string where = arguments.empty() ? "command" : arguments[0];
        const std::string fault = "a test fault in " + where;
        if (where == "timer") {
            host::RunLoop::main().addTimer(0, 0, [fault] { throw std::runtime_error(fault); });
        } else if (where == "slot") {
            // Runs once control is back in the event loop, so the reply below goes out before the
            // throw.
            QTimer::singleShot(0, [fault] { throw std::runtime_error(fault); });
        } else {
            table(std::move(arguments), std::move(reply));
            return;
        }
        reply(brevant::Commands::Ok{});
    };
    brevant::Commands::add(std::move(*command));
}

} // namespace varandel::ui
