// The app's launch in its fixed order, the wait for control of the screen, the way it ends, the
// settings that reach the running window manager and the hot keys, and spoken announcements.
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/Announcer.h"
#include "Varandel/AppDelegate.h"
#include "Varandel/Live.h"
#include "Varandel/Settings.h"
#include "VarandelEngine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace varandel {
namespace launch_sequence_tests {
namespace {

using enginetest::EngineRig;

// Writes into the fixture's list through a plain pointer, so it must not be used after the fixture
// is gone. The order between windows, menu and launch steps can be checked because they all share
// that list.
struct RecordingWindows final : AppWindows {
    std::vector<std::string>* steps;
    explicit RecordingWindows(std::vector<std::string>* s) : steps(s) {}
    void showWelcome() override { steps->push_back("welcome"); }
    // The pane's name is part of the step, so tests can tell which pane was opened.
    void showSettings(SettingsPane pane) override {
        steps->push_back("settings " + std::string(toString(pane)));
    }
    void showWhatsNew(const std::vector<brevant::WhatsNew::Release>&) override {
        steps->push_back("whats-new window");
    }
    void showCrashNote(const brevant::CrashNote::Model&) override { steps->push_back("crash-note window"); }
};

// Shares the same list as the windows. Its updates may come at any moment once tiling runs, so the
// order test filters them out.
struct RecordingStatus final : StatusItem {
    std::vector<std::string>* steps;
    explicit RecordingStatus(std::vector<std::string>* s) : steps(s) {}
    void update() override { steps->push_back("menu update"); }
};

// A launch over the in-memory platform where every step writes its name into `steps`.
class LaunchSequenceTest : public ::testing::Test {
  protected:
    // Onboarding is done, so a welcome window in a test has another cause unless the test builds
    // its own config. Animation is off to let changes take effect without in-between frames.
    void SetUp() override {
        Config config;
        config.animate = false;
        config.hasCompletedOnboarding = true;
        // One binding with an exact action name, one with a wrong capital and one for no action at
        // all; only the first may be registered.
        config.bindings = {{"focusLeft", {brevant::KeyCombo(123, 4096 | 2048)}},
                           {"FocusRight", {brevant::KeyCombo(124, 4096 | 2048)}},
                           {"noSuchAction", {brevant::KeyCombo(0, 256)}}};
        makeManager(config);
    }

    // Replaces the whole rig, manager included. Call it before parts(), which takes the scheduler
    // of the rig that exists at that time.
    void makeManager(Config config) {
        rig = std::make_unique<EngineRig>();
        // The display comes first, so the manager is created with a screen already present.
        rig->platform.system->addDisplay(TestPlatform::mainDisplay());
        rig->wm = WindowManager::create(std::move(config), rig->platform.system, rig->platform.writer,
                                        rig->platform.input, rig->platform.scheduler, rig->platform.overlays,
                                        rig->store, rig->defaults);
    }

    // Builds the launch from callables that only record, except for the manager and the scheduler,
    // which are the rig's real ones. The callables hold this, so a delegate made from them must
    // not outlive the fixture.
    LaunchParts parts() {
        // The name is captured by value, since the returned callable runs long after this call has
        // ended.
        auto note = [this](std::string name) { return [this, name] { steps.push_back(name); }; };
        LaunchParts p;
        p.beginRunRecord = note("run record begins");
        p.startHangWatch = note("hang watch");
        p.configureCrashNotes = note("crash notes configured");
        p.configureDiagnostics = note("diagnostics configured");
        p.configureWhatsNew = note("whats-new configured");
        // Looked up on each call through the rig, unlike the scheduler below, which is taken once.
        p.manager = [this] { return rig->wm; };
        // The handler is kept so a test can play the part of a pressed hot key by calling it with
        // a name.
        p.setHotkeyHandler = [this](std::function<void(const std::string&)> handler) {
            steps.push_back("hot-key handler");
            hotkeyHandler = std::move(handler);
        };
        // Records the step for the order and the bindings for their contents.
        p.registerShortcuts = [this](const Bindings& bindings) {
            steps.push_back("shortcuts registered");
            registered.push_back(bindings);
        };
        p.makeStatusMenu = [this]() -> std::shared_ptr<StatusItem> {
            steps.push_back("status menu");
            return std::make_shared<RecordingStatus>(&steps);
        };
        p.updateStatusModel = note("status model update");
        p.listen = note("listen");
        p.practiceTried = [this](Action action) { tried.push_back(action); };
        p.announce = [this](const std::string& text) { spoken.push_back(text); };
        p.windows = windows;
        // Kept for the same reason as the hot-key handler: a test calls it to report a change in
        // the updates.
        p.setUpdatesOnChange = [this](std::function<void()> f) {
            steps.push_back("updates onChange");
            updatesChanged = std::move(f);
        };
        p.startUpdates = note("updates start");
        // Reads the fixture's flag at every call, so a test can grant control while the launch is
        // waiting.
        p.isTrusted = [this] { return trusted; };
        p.showWhatsNewIfUpdated = note("whats-new if updated");
        p.showCrashNoteIfNeeded = note("crash note if needed");
        p.endRunRecord = note("run record ends");
        p.scheduler = rig->platform.scheduler;
        return p;
    }

    std::unique_ptr<EngineRig> rig;
    std::vector<std::string> steps;
    // Declared after steps, which it points to, so it is released first.
    std::shared_ptr<RecordingWindows> windows = std::make_shared<RecordingWindows>(&steps);
    std::function<void(const std::string&)> hotkeyHandler;
    std::vector<Bindings> registered;
    std::vector<Action> tried;
    std::vector<std::string> spoken;
    std::function<void()> updatesChanged;
    bool trusted = true;
};

// The whole list is compared, not just some positions: a new launch step has to be entered here at
// its place.
TEST_F(LaunchSequenceTest, WithControlOfTheScreenEveryStepRunsInItsOrderAndTilingStarts) {
    AppDelegate delegate(parts());
    delegate.applicationDidFinishLaunching();
    const std::vector<std::string> expected{
        "run record begins",      "hang watch",           "crash notes configured",
        "diagnostics configured", "whats-new configured", "hot-key handler",
        "shortcuts registered",   "status menu",          "listen",
        "updates onChange",       "updates start",        "whats-new if updated",
        "crash note if needed"};
    // Starting tiling may already report changes through onChange; only the launch's own steps count.
    std::vector<std::string> launchSteps;
    // Only the two kinds of update are dropped. A step that runs twice would still show up and
    // fail the comparison.
    for (const auto& s : steps)
        if (s != "menu update" && s != "status model update") launchSteps.push_back(s);
    EXPECT_EQ(launchSteps, expected);
    EXPECT_TRUE(rig->wm->running);
    EXPECT_FALSE(delegate.waitingForPermission());
}

TEST_F(LaunchSequenceTest, OnlyBindingsNamedExactlyAfterAnActionAreRegisteredAndPerformed) {
    AppDelegate delegate(parts());
    delegate.applicationDidFinishLaunching();
    // One registration for the launch, and the check also guards the index below.
    ASSERT_EQ(registered.size(), 1u);
    const Bindings expected{{"focusLeft", {brevant::KeyCombo(123, 4096 | 2048)}}};
    EXPECT_EQ(registered[0], expected);

    ASSERT_TRUE(hotkeyHandler);
    // The name goes through the delegate to the manager, which performs the action and reports it
    // to practiceTried. That makes tried the proof that something really ran.
    hotkeyHandler("focusLeft");
    // The handler matches names as strictly as the registration does: one capital letter and
    // nothing is performed.
    hotkeyHandler("FocusLeft");
    hotkeyHandler("noSuchAction");
    // The manager tells the practice list of every action it performs, and of nothing else.
    EXPECT_EQ(tried, std::vector<Action>{Action::focusLeft});
}

TEST_F(LaunchSequenceTest, TheWelcomeWindowOpensOnlyBeforeOnboardingIsDone) {
    Config config;
    config.hasCompletedOnboarding = false;
    makeManager(config);
    AppDelegate delegate(parts());
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "welcome"), 1);

    // The second launch is counted on its own, with a new rig and a new delegate.
    steps.clear();
    makeManager(Config{}); // onboarding done below
    // Set on the manager itself after its creation: the launch goes by the manager's configuration
    // at the time it runs.
    rig->wm->config.hasCompletedOnboarding = true;
    AppDelegate again(parts());
    again.applicationDidFinishLaunching();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "welcome"), 0);
}

// Another window manager holds the screen: the welcome window explains, the poll looks every
// second, and when the screen is free tiling starts; the what's-new notes wait for another launch,
// but the note about a crash of the last run is still offered (it would be lost otherwise).
TEST_F(LaunchSequenceTest, WithoutControlTheLaunchWaitsAndStartsTilingWithinASecondOfTheGrant) {
    // Set before the launch, which asks for control while it runs.
    trusted = false;
    AppDelegate delegate(parts());
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "welcome"), 1) << "even though onboarding was done";
    EXPECT_TRUE(delegate.waitingForPermission());
    EXPECT_FALSE(rig->wm->running);

    // Time is the rig's and moves only by advance. Three seconds without a grant must leave the
    // manager stopped, with the status refreshed at least once a second.
    rig->advance(3.0);
    EXPECT_FALSE(rig->wm->running);
    // At least three and not exactly three, because the launch may refresh the model as well.
    EXPECT_GE(std::count(steps.begin(), steps.end(), "status model update"), 3)
        << "each tick refreshes the status";

    trusted = true;
    // Cleared so that the counts below cover only what follows the grant.
    steps.clear();
    // One second is one poll interval, the longest the user may have to wait after the grant.
    rig->advance(1.0);
    EXPECT_TRUE(rig->wm->running);
    EXPECT_FALSE(delegate.waitingForPermission());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "whats-new if updated"), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "crash note if needed"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "welcome"), 0)
        << "the open welcome window stays as it is";

    // If the poll went on after success, it would repeat the steps that follow a grant, and the
    // crash note would be offered again.
    steps.clear();
    rig->advance(5.0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "crash note if needed"), 0) << "the poll is over";
}

TEST_F(LaunchSequenceTest, TerminationStopsTilingAndEndsTheRunRecordOnce) {
    AppDelegate delegate(parts());
    delegate.applicationDidFinishLaunching();
    // Without this, the check for a stopped manager further down would pass for one that had never
    // started.
    ASSERT_TRUE(rig->wm->running);
    steps.clear();
    delegate.applicationWillTerminate();
    delegate.applicationWillTerminate(); // a second signal while quitting
    EXPECT_FALSE(rig->wm->running);
    // Ending the record twice must be prevented by the delegate, as the recording callable would
    // count both.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "run record ends"), 1);
}

TEST_F(LaunchSequenceTest, TerminationWhileWaitingForControlEndsThePoll) {
    trusted = false;
    AppDelegate delegate(parts());
    delegate.applicationDidFinishLaunching();
    // Quitting comes before the grant. Two seconds are then enough for a poll still alive to
    // notice the grant and start tiling.
    delegate.applicationWillTerminate();
    trusted = true;
    rig->advance(2.0);
    EXPECT_FALSE(rig->wm->running) << "a grant after quitting starts nothing";
}

TEST_F(LaunchSequenceTest, CallbacksReachTheStatusMenuTheSettingsWindowAndTheSpeaker) {
    // The manager's callbacks are set by the launch, so it has to finish before they can be called
    // here.
    AppDelegate delegate(parts());
    delegate.applicationDidFinishLaunching();
    steps.clear();
    // The menu is updated before the status model; the comparison is exact in order and in number.
    rig->wm->onChange();
    EXPECT_EQ(steps, (std::vector<std::string>{"menu update", "status model update"}));

    steps.clear();
    // A change in the updates concerns the menu alone, so the status model is left out.
    updatesChanged();
    EXPECT_EQ(steps, std::vector<std::string>{"menu update"});

    steps.clear();
    // A missing scratchpad leads to the rules pane, where opening the app again leads to the
    // general one.
    rig->wm->onScratchpadMissing();
    delegate.applicationShouldHandleReopen();
    EXPECT_EQ(steps, (std::vector<std::string>{"settings rules", "settings general"}));

    rig->wm->onAnnounce("Focused Terminal");
    EXPECT_EQ(spoken, std::vector<std::string>{"Focused Terminal"});
}

// Every part taken away here is optional. An unset callable throws when called and a null window
// object can't be used, so the delegate has to test each one before use.
TEST_F(LaunchSequenceTest, MissingPartsAreSkippedWithoutStoppingTheLaunch) {
    LaunchParts p = parts();
    p.makeStatusMenu = nullptr;
    p.windows = nullptr;
    p.setHotkeyHandler = nullptr;
    p.registerShortcuts = nullptr;
    AppDelegate delegate(std::move(p));
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(rig->wm->running);
    EXPECT_EQ(delegate.statusMenu(), nullptr);
    rig->wm->onChange(); // no menu: only the model
    // The last step, since the launch itself has already filled the list.
    EXPECT_EQ(steps.back(), "status model update");
}

// ---- The composition root's settings subscription ----------------------------------------------

class CompositionRootTest : public ::testing::Test {
  protected:
    // The manager starts with the stored configuration and only then does following begin, so
    // registered is still empty when a test starts.
    void SetUp() override {
        defaults = std::make_shared<host::InMemoryDefaults>();
        settings = std::make_unique<Settings>(defaults, brevant::SettingsAccess::readWrite);
        // The manager is given the rig's own defaults, not the store behind settings. What the
        // tests find changed in its configuration has therefore come by way of the subscription.
        rig.wm = WindowManager::create(settings->config(), rig.platform.system, rig.platform.writer,
                                       rig.platform.input, rig.platform.scheduler, rig.platform.overlays,
                                       rig.store, rig.defaults);
        subscription =
            followSettings(*settings, rig.wm, [this](const Bindings& b) { registered.push_back(b); });
    }

    // Edits a copy and stores it whole, so several edits in one call arrive as one change.
    void change(const std::function<void(Config&)>& edit) {
        Config c = settings->config();
        edit(c);
        settings->setConfig(c);
    }

    EngineRig rig;
    std::shared_ptr<host::InMemoryDefaults> defaults;
    std::unique_ptr<Settings> settings;
    // Declared after the rig and the settings, so it is released before either of them.
    brevant::Subscription subscription;
    std::vector<Bindings> registered;
};

// The gap reaches the manager, but the bindings are the same as before, so the hot keys are not
// registered again.
TEST_F(CompositionRootTest, AnotherSettingIsAppliedWithoutTouchingTheHotKeys) {
    change([](Config& c) { c.gap = 24; });
    EXPECT_EQ(rig.wm->config.gap, 24);
    EXPECT_TRUE(registered.empty());
}

// Two bindings change in one store, which gives a single registration; the name that is no action
// is left out of it.
TEST_F(CompositionRootTest, AChangedShortcutRegistersTheActionsOnceThenApplies) {
    change([](Config& c) {
        c.bindings["focusLeft"] = {brevant::KeyCombo(0, 4096)};
        c.bindings["notAnAction"] = {brevant::KeyCombo(1, 4096)};
    });
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].at("focusLeft"), std::vector<brevant::KeyCombo>{brevant::KeyCombo(0, 4096)});
    EXPECT_EQ(registered[0].count("notAnAction"), 0u);
    EXPECT_EQ(rig.wm->config.bindings.at("focusLeft"),
              std::vector<brevant::KeyCombo>{brevant::KeyCombo(0, 4096)});
}

// The two lists hold the same combos, and only their order differs. Comparing them as sets would
// miss the second change, and the count would stay at 1.
TEST_F(CompositionRootTest, SwappingTwoShortcutsOfOneActionCountsAsAChange) {
    change([](Config& c) {
        c.bindings["focusLeft"] = {brevant::KeyCombo(0, 4096), brevant::KeyCombo(1, 4096)};
    });
    change([](Config& c) {
        c.bindings["focusLeft"] = {brevant::KeyCombo(1, 4096), brevant::KeyCombo(0, 4096)};
    });
    EXPECT_EQ(registered.size(), 2u);
}

TEST_F(CompositionRootTest, TheConfigurationInForceWhenFollowingBeginsIsNotAppliedAgain) {
    // The store holds another value than the manager when following begins: nothing is applied
    // until the store changes.
    auto other = std::make_unique<Settings>(defaults, brevant::SettingsAccess::readWrite);
    // Set past the settings, so that applying the stored gap at the start would visibly overwrite
    // the 3.
    rig.wm->config.gap = 3;
    auto follow = followSettings(*other, rig.wm, [this](const Bindings& b) { registered.push_back(b); });
    EXPECT_EQ(rig.wm->config.gap, 3);
    EXPECT_TRUE(registered.empty());
}

// ---- Spoken announcements ------------------------------------------------------------------------

struct FakeSpeaker final : Speaker {
    // Text and priority of each call, in the order spoken.
    std::vector<std::pair<std::string, int>> said;
    void speak(const std::string& text, int priority) override { said.emplace_back(text, priority); }
};

// The announcer is the process's: let go whatever way the test ends.
struct AnnouncerConfigured {
    AnnouncerConfigured(std::function<bool()> reader, std::shared_ptr<Speaker> speaker) {
        Announcer::configure(std::move(reader), std::move(speaker));
    }
    // Runs on an early return from a failed ASSERT too, so the next test doesn't find this test's
    // speaker still in place.
    ~AnnouncerConfigured() { Announcer::configure(nullptr, nullptr); }
    // A copy would release the announcer as soon as the first of the two is destroyed, while the
    // other is still in use.
    AnnouncerConfigured(const AnnouncerConfigured&) = delete;
    AnnouncerConfigured& operator=(const AnnouncerConfigured&) = delete;
};

TEST(AnnouncerTest, SpeaksOnlyNonEmptyTextWhileAScreenReaderRuns) {
    auto speaker = std::make_shared<FakeSpeaker>();
    // Shared with the announcer, which asks it.
    auto reader = std::make_shared<bool>(false);
    AnnouncerConfigured configured([reader] { return *reader; }, speaker);

    // The same text is said again below with the reader on, so the silence here is due to the
    // reader alone.
    Announcer::say("Moved to level 2");
    EXPECT_TRUE(speaker->said.empty()) << "no screen reader: nothing is said";

    *reader = true;
    Announcer::say("");
    Announcer::say("Moved to level 2");
    // Exactly one: the empty text was dropped. The flag changed after configure, so the reader is
    // asked at each call and not just once.
    ASSERT_EQ(speaker->said.size(), 1u);
    EXPECT_EQ(speaker->said[0].first, "Moved to level 2");
    EXPECT_EQ(speaker->said[0].second, 90);

    // With neither reader nor speaker, say does nothing. The guard's destructor repeats this call
    // at the end of the test, so letting go twice has to work.
    Announcer::configure(nullptr, nullptr);
    Announcer::say("after the app let go");
    EXPECT_EQ(speaker->said.size(), 1u);
}

} // namespace
} // namespace launch_sequence_tests
} // namespace varandel
