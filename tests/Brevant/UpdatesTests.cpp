/*
 * Exercises the layer between an update engine and the app: which version is waiting, when
 * observers are told, when the app is brought forward, and what the update command and the About
 * section report. A fake engine keeps the delegate it receives on start, and the tests play the
 * engine's part by calling that delegate, so start has to run first. The fixture counts change
 * notices and activations. The last test leaves the fake aside and uses the shared instance of
 * this build.
 */
#include "KitTestSupport.h"

#include "Brevant/Updates.h"

#include <gmock/gmock.h>

namespace updates_tests {

using brevant::Commands;
using brevant::Updater;
using brevant::Updates;

namespace {

// An update engine that is configured and does what it is told, remembering the delegate.
class FakeUpdater final : public Updater {
  public:
    bool isConfigured() const override { return true; }
    // Keeps the delegate so that tests can call back through it, and counts calls so that a
    // repeated start shows up.
    void start(Delegate d) override {
        ++starts;
        delegate = std::move(d);
    }
    void checkNow() override { ++checks; }
    // Answers true even before start, so a false from Updates in that state is its own decision.
    bool canCheck() const override { return true; }
    bool checksAutomatically() const override { return automatic; }
    void setChecksAutomatically(bool on) override { automatic = on; }
    bool installsAutomatically() const override { return installs; }
    void setInstallsAutomatically(bool on) override { installs = on; }
    std::optional<double> lastChecked() const override { return 1000; }

    int starts = 0, checks = 0;
    bool automatic = true, installs = false;
    Delegate delegate;
};

class UpdatesTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        updates.onChange = [this] { ++changes; };
        updates.activate = [this] { ++activations; };
    }
    // Must stay declared above updates: members are initialized in declaration order, and updates
    // is built from this pointer.
    std::shared_ptr<FakeUpdater> engine = std::make_shared<FakeUpdater>();
    Updates updates{engine};
    int changes = 0, activations = 0;
};

// The waiting version through the engine's callbacks: each step's waiting value and how many
// times onChange has been called so far.
TEST_F(UpdatesTest, WaitingVersionStateTable) {
    updates.start();
    ASSERT_EQ(engine->starts, 1);
    // A reference into the fake, which the step lambdas capture; it is bound after start has
    // filled the delegate.
    auto& d = engine->delegate;
    struct Step {
        const char* what;
        std::function<void()> event;
        std::optional<std::string> waiting;
        int changes;
    };
    // The first flag of willShow says that the engine shows the find itself, the last that the
    // user started the check; a version becomes waiting only when both are false. The steps share
    // one state, so their order matters. onChange follows real changes: "0.8.0" twice counts once,
    // "0.8.1" makes 2, attending clears it and makes 3, and clearing again adds nothing.
    std::vector<Step> steps{
        {"scheduled find the engine leaves to the app", [&] { d.willShow(false, "0.8.0", false); }, "0.8.0",
         1},
        {"the same version again", [&] { d.willShow(false, "0.8.0", false); }, "0.8.0", 1},
        {"a newer version", [&] { d.willShow(false, "0.8.1", false); }, "0.8.1", 2},
        {"the user attends to it", [&] { d.userAttended(); }, std::nullopt, 3},
        {"a second clear", [&] { d.sessionEnds(); }, std::nullopt, 3},
        {"a check the user started", [&] { d.willShow(false, "0.9.0", true); }, std::nullopt, 3},
        {"a find the engine shows itself", [&] { d.willShow(true, "0.9.0", false); }, std::nullopt, 3},
        {"scheduled find again", [&] { d.willShow(false, "0.9.0", false); }, "0.9.0", 4},
        {"the session ends", [&] { d.sessionEnds(); }, std::nullopt, 5},
    };
    for (const auto& step : steps) {
        step.event();
        EXPECT_EQ(updates.waiting(), step.waiting) << step.what;
        EXPECT_EQ(changes, step.changes) << step.what;
    }
    EXPECT_EQ(activations, 1); // only the update the engine shows itself brings the app forward
}

TEST_F(UpdatesTest, ScheduledUpdatesShowThemselvesOnlyInImmediateFocus) {
    updates.start();
    EXPECT_TRUE(Updates::supportsGentleScheduledUpdateReminders());
    // The argument tells whether the app has immediate focus; with false, the engine is told not
    // to show the scheduled find itself.
    EXPECT_TRUE(engine->delegate.shouldShowScheduledUpdate(true));
    EXPECT_FALSE(engine->delegate.shouldShowScheduledUpdate(false));
}

TEST_F(UpdatesTest, StartsOnceAndChecksWhenAsked) {
    // The fake would answer true to both questions, so these results show that Updates does not
    // ask it before start.
    EXPECT_FALSE(updates.canCheck()); // no engine running yet
    EXPECT_FALSE(updates.checksAutomatically());
    updates.start();
    updates.start();
    EXPECT_EQ(engine->starts, 1);
    EXPECT_TRUE(updates.canCheck());
    // Starts empty so that a missing reply differs from an empty success. It is read right after
    // the command, so the reply has to arrive before runUpdateCommand returns.
    std::optional<Commands::Reply> reply;
    updates.runUpdateCommand([&](Commands::Reply r) { reply = std::move(r); });
    EXPECT_EQ(reply, Commands::Reply(Commands::Ok{""}));
    EXPECT_EQ(engine->checks, 1);
    EXPECT_EQ(activations, 1);
}

TEST_F(UpdatesTest, AboutSectionOfAConfiguredBuild) {
    updates.start();
    // With automatic checks off, the toggle for automatic installs is expected to be disabled,
    // while checking by hand stays possible.
    updates.setChecksAutomatically(false);
    auto section = updates.aboutSection();
    EXPECT_TRUE(section.configured);
    EXPECT_EQ(section.note, "");
    EXPECT_FALSE(section.checksAutomatically);
    EXPECT_FALSE(section.installToggleEnabled);
    EXPECT_TRUE(section.checkNowEnabled);
    // The fixed time from the fake comes through unchanged.
    EXPECT_EQ(section.lastChecked, 1000);
    EXPECT_EQ(section.footer,
              "Varandel looks for a new version once a day. Updates installed automatically take "
              "effect the next time Varandel starts.");
}

// This platform's build has no updater: `update` and the About pane say so, and nothing checks.
TEST_F(UpdatesTest, ThisBuildDoesNotCheckForUpdates) {
    // This static question is about the build, so the fixture's engine, which calls itself
    // configured, has no bearing on it.
    EXPECT_FALSE(Updates::isConfigured());
    Updates& shared = Updates::shared();
    int activated = 0;
    shared.activate = [&] { ++activated; };
    shared.start();
    EXPECT_FALSE(shared.isStarted());
    EXPECT_FALSE(shared.canCheck());
    EXPECT_EQ(shared.lastChecked(), std::nullopt);
    std::optional<Commands::Reply> reply;
    shared.runUpdateCommand([&](Commands::Reply r) { reply = std::move(r); });
    EXPECT_EQ(reply, Commands::Reply(Commands::Failure{"This build doesn't check for updates."}));
    // The command fails without bringing the app forward, unlike checkNow below.
    EXPECT_EQ(activated, 0);
    auto section = shared.aboutSection();
    EXPECT_FALSE(section.configured);
    EXPECT_EQ(section.note, "This build doesn't check for updates.");
    EXPECT_EQ(section.footer, "");
    shared.checkNow(); // only brings the app forward
    EXPECT_EQ(activated, 1);
    // The shared instance outlives this test, and the callback refers to a local counter, so it
    // must be removed before returning.
    shared.activate = nullptr;
}

} // namespace
} // namespace updates_tests
