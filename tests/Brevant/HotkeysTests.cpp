// The global hot-key registry over a fake hot-key service that records every call and refuses
// what it is told to refuse.
#include "Brevant/Hotkeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace brevant {
namespace hotkeys_tests {
namespace {

// The bindings below share these two modifiers, while escape has none.
constexpr std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;
const KeyCombo left{123, ctrlOpt};
const KeyCombo right{124, ctrlOpt};
const KeyCombo h{4, ctrlOpt};
const KeyCombo escape{53, 0};

// Stands in for the system's hot-key service. It grants a registration unless told to refuse it,
// keeps every attempt and withdrawal in order, and holds the granted ones in live until they are
// withdrawn. Tests read these records to see what the registry asked for, and use press to send a
// key press back through the installed handler.
class FakeService : public HotkeyService {
  public:
    struct Attempt {
        KeyCombo combo;
        HotkeyID id;
        bool granted = false;
    };

    std::optional<Ref> registerHotkey(KeyCombo combo, HotkeyID id) override {
        // Worked out before the attempt is stored, so the size is this attempt's own index: the
        // first one is 0.
        const bool refuse = refused.count(combo) > 0 || refuseAttempt.count(attempts.size()) > 0;
        attempts.push_back({combo, id, !refuse});
        // A refused attempt stays in attempts but uses up no reference. When ids 1, 2 and 3 are
        // tried and 2 is refused, the references are 1000 and 1001.
        if (refuse) return std::nullopt;
        const Ref ref = nextRef++;
        live[ref] = id;
        return ref;
    }
    void unregisterHotkey(Ref ref) override {
        // Noted even if the reference isn't live, so withdrawing something twice would show up
        // here.
        unregistered.push_back(ref);
        live.erase(ref);
    }
    void installHandler(PressHandler h) override {
        // Counts calls, also one that installs an empty handler to stop the presses.
        ++installs;
        handler = std::move(h);
    }

    // A press of the live registration with this id, as the system would deliver it.
    bool press(std::uint32_t id, std::uint32_t signature = Hotkeys::signature) {
        // The id isn't looked up in live, so a test can also send an unknown or withdrawn one. The
        // result is the registry's answer whether it handled the press, and false when no handler
        // is installed.
        return handler && handler(HotkeyID{signature, id});
    }
    // In order of the attempts, refused ones included.
    std::vector<std::uint32_t> attemptedIDs() const {
        std::vector<std::uint32_t> ids;
        for (const auto& a : attempts)
            ids.push_back(a.id.id);
        return ids;
    }
    std::set<std::uint32_t> liveIDs() const {
        std::set<std::uint32_t> ids;
        for (const auto& [ref, id] : live)
            ids.insert(id.id);
        return ids;
    }

    // Refuses a combination at every attempt until it is taken out of the set. refuseAttempt
    // instead refuses a single attempt, which lets one combination be granted once and refused the
    // next time.
    std::set<KeyCombo, KeyComboLess> refused;
    std::set<std::size_t> refuseAttempt; // by index of the attempt, from 0
    std::vector<Attempt> attempts;
    std::vector<Ref> unregistered;
    std::map<Ref, HotkeyID> live;
    PressHandler handler;
    int installs = 0;
    // Far from the small ids, so a reference passed where an id belongs, or the other way round,
    // gives a visible mismatch.
    Ref nextRef = 1000;
};

class HotkeysTest : public ::testing::Test {
  protected:
    // Declared before the registry, which is built from it; members are initialized in the order
    // of their declaration.
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    Hotkeys hotkeys{service};
    std::vector<std::string> fired;

    void SetUp() override {
        // Receives the names of pressed bindings. Presses of claims run the claim's own action
        // instead.
        hotkeys.handler = [this](const std::string& name) { fired.push_back(name); };
    }
};

TEST_F(HotkeysTest, HotkeysSignatureIsBRVTPackedFirstCharacterHighest) {
    // One byte for each letter: B is 0x42, R is 0x52, V is 0x56 and T is 0x54.
    EXPECT_EQ(Hotkeys::signature, 0x42525654u);
}

TEST_F(HotkeysTest, IdsStartAtOneGrowWithEveryAttemptAndAreNeverHandedOutAgain) {
    service->refused = {h};
    // Names in ascending order ("focusLeft" < "focusRight"), combinations in list order.
    hotkeys.registerBindings({{"focusRight", {right}}, {"focusLeft", {left, h}}});
    ASSERT_EQ(service->attempts.size(), 3u);
    EXPECT_EQ(service->attemptedIDs(), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(service->attempts[0].combo, left);
    EXPECT_EQ(service->attempts[1].combo, h);
    EXPECT_EQ(service->attempts[2].combo, right);
    for (const auto& a : service->attempts)
        EXPECT_EQ(a.id.signature, 0x42525654u);
    // Only granted ids have a name, so id 2 is missing here and its combination is in taken.
    EXPECT_EQ(hotkeys.registeredNames(),
              (std::map<std::uint32_t, std::string>{{1, "focusLeft"}, {3, "focusRight"}}));
    EXPECT_EQ(hotkeys.taken(), KeyComboSet{h});
    EXPECT_EQ(service->installs, 1);

    // Registering again withdraws the two live ones and spends three new ids; the failed id 2
    // is not given to anyone.
    hotkeys.registerBindings({{"focusRight", {right}}, {"focusLeft", {left, h}}});
    EXPECT_EQ(service->attemptedIDs(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(service->unregistered, (std::vector<HotkeyService::Ref>{1000, 1001}));
    EXPECT_EQ(service->liveIDs(), (std::set<std::uint32_t>{4, 6}));
    // Claims draw their ids from the same counter as bindings, so this one gets 7.
    hotkeys.claim(escape, [] {});
    EXPECT_EQ(service->attempts.back().id.id, 7u);
    EXPECT_EQ(hotkeys.nextID(), 8u);
    EXPECT_EQ(service->installs, 1) << "the press handler is installed once";
}

TEST_F(HotkeysTest, HotkeysRegisterEmptyUnregistersEveryBindingPublishesEmptyTakenAndKeepsClaims) {
    service->refused = {h};
    hotkeys.registerBindings({{"focusLeft", {left, h}}});
    // The third attempt, after left with id 1 and the refused h with id 2, so the claim has id 3
    // in the checks below.
    hotkeys.claim(escape, [] {});
    std::vector<KeyComboSet> notices, before;
    auto watch = hotkeys.observeTaken([&](const KeyComboSet& next) {
        // Reads the registry from inside the notice to see whether its value is still the old one.
        // An observer has to use the set it is given, because taken() lags behind at that moment.
        before.push_back(hotkeys.taken());
        notices.push_back(next);
    });
    hotkeys.registerBindings({});
    EXPECT_EQ(notices, std::vector<KeyComboSet>{KeyComboSet{}});
    EXPECT_EQ(before, std::vector<KeyComboSet>{KeyComboSet{h}}) << "told before the value changes";
    EXPECT_TRUE(hotkeys.taken().empty());
    EXPECT_TRUE(hotkeys.registeredNames().empty());
    EXPECT_EQ(hotkeys.claimedCombos(), (std::map<std::uint32_t, KeyCombo>{{3, escape}}));
    // The binding's registration is gone and the claim keeps the id it had: registering bindings
    // anew doesn't touch claims.
    EXPECT_EQ(service->liveIDs(), std::set<std::uint32_t>{3});
    // An unchanged value is still published.
    hotkeys.registerBindings({});
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(HotkeysTest, SameCombinationUnderTwoNamesOrTwiceInOneListGetsTwoAttempts) {
    // The system takes the first and refuses the second: the combination is taken although one
    // registration works.
    service->refuseAttempt = {1};
    hotkeys.registerBindings({{"focusLeft", {left}}, {"moveLeft", {left}}});
    ASSERT_EQ(service->attempts.size(), 2u);
    EXPECT_EQ(service->attempts[0].combo, left);
    EXPECT_EQ(service->attempts[1].combo, left);
    // One refusal is enough to put a combination in taken, whatever became of its other attempts.
    EXPECT_EQ(hotkeys.taken(), KeyComboSet{left});
    EXPECT_EQ(hotkeys.registeredNames(), (std::map<std::uint32_t, std::string>{{1, "focusLeft"}}));

    service->refuseAttempt.clear();
    hotkeys.registerBindings({{"focusLeft", {left, left}}});
    EXPECT_EQ(service->attempts.size(), 4u);
    // Both attempts for the repeated combination succeed, so two ids lead to the same name.
    // Nothing is refused this time, and taken is worked out from the new attempts alone.
    EXPECT_EQ(hotkeys.registeredNames(),
              (std::map<std::uint32_t, std::string>{{3, "focusLeft"}, {4, "focusLeft"}}));
    EXPECT_TRUE(hotkeys.taken().empty());
}

TEST_F(HotkeysTest, SuspensionWithdrawsEverythingAndResumeRestoresItUnderNewIds) {
    service->refused = {h};
    hotkeys.registerBindings({{"focusLeft", {left, h}}, {"focusRight", {right}}});
    int escapes = 0;
    hotkeys.claim(escape, [&] { ++escapes; });
    // Four attempts were made, ids 1 to 4, and id 2 for h was refused, which leaves three live.
    ASSERT_EQ(service->live.size(), 3u);

    int notices = 0;
    auto watch = hotkeys.observeTaken([&](const KeyComboSet&) { ++notices; });
    hotkeys.suspend();
    hotkeys.suspend(); // a flag, not a count
    EXPECT_TRUE(service->live.empty());
    EXPECT_TRUE(hotkeys.registeredNames().empty());
    EXPECT_TRUE(hotkeys.claimedCombos().empty());
    EXPECT_EQ(hotkeys.taken(), KeyComboSet{h}) << "taken keeps its value while suspended";
    EXPECT_EQ(hotkeys.bindings().size(), 2u) << "bindings are kept";
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(service->attempts.size(), 4u) << "suspending registers nothing";

    // Bindings are registered first and claims after them: left gets 5, h gets 6 and is refused
    // again, right gets 7 and escape 8.
    hotkeys.resume();
    EXPECT_EQ(notices, 1) << "resume recomputes taken";
    EXPECT_EQ(hotkeys.taken(), KeyComboSet{h});
    EXPECT_EQ(hotkeys.registeredNames(),
              (std::map<std::uint32_t, std::string>{{5, "focusLeft"}, {7, "focusRight"}}));
    EXPECT_EQ(hotkeys.claimedCombos(), (std::map<std::uint32_t, KeyCombo>{{8, escape}}));
    EXPECT_EQ(service->liveIDs(), (std::set<std::uint32_t>{5, 7, 8}));
    // The action moved along with the claim to its new id.
    EXPECT_TRUE(service->press(8));
    EXPECT_EQ(escapes, 1);

    const auto attempts = service->attempts.size();
    // Must not register anything, or each combination would be live twice.
    hotkeys.resume(); // without suspend: nothing
    EXPECT_EQ(service->attempts.size(), attempts);
    EXPECT_EQ(notices, 1);
}

TEST_F(HotkeysTest, RegisterWhileSuspendedChangesNothingWithTheSystemAndLeavesTaken) {
    service->refused = {h};
    hotkeys.registerBindings({{"focusLeft", {h}}});
    hotkeys.suspend();
    int notices = 0;
    auto watch = hotkeys.observeTaken([&](const KeyComboSet&) { ++notices; });
    const auto attempts = service->attempts.size();
    // The new bindings replace the stored ones and wait for resume. Until then taken still
    // describes the last real attempts, here the refused h.
    hotkeys.registerBindings({{"focusRight", {right}}});
    EXPECT_EQ(service->attempts.size(), attempts);
    EXPECT_TRUE(service->live.empty());
    EXPECT_EQ(hotkeys.taken(), KeyComboSet{h});
    EXPECT_EQ(notices, 0);

    hotkeys.resume();
    // Id 1 went to the refused h and the change during suspension used none, so right gets 2. h is
    // no longer bound, so it leaves taken.
    EXPECT_EQ(hotkeys.registeredNames(), (std::map<std::uint32_t, std::string>{{2, "focusRight"}}));
    EXPECT_TRUE(hotkeys.taken().empty());
}

TEST_F(HotkeysTest, ClaimingEscapeTwiceKeepsOneRegistrationAndRunsTheSecondAction) {
    std::vector<std::string> ran;
    hotkeys.claim(escape, [&] { ran.push_back("labels"); });
    // Finds the combination already claimed and only swaps the action, so no second attempt
    // reaches the service.
    hotkeys.claim(escape, [&] { ran.push_back("overview"); });
    ASSERT_EQ(service->attempts.size(), 1u);
    EXPECT_EQ(service->attempts[0].combo, (KeyCombo{53, 0}));
    EXPECT_EQ(service->live.size(), 1u);
    EXPECT_TRUE(service->press(1));
    EXPECT_EQ(ran, std::vector<std::string>{"overview"});
    EXPECT_TRUE(fired.empty()) << "a claim's press never reaches the handler";
}

TEST_F(HotkeysTest, AReleaseByEitherOwnerEndsTheSharedClaim) {
    // Jump labels claim Escape, then the Overview claims it too; when the labels close they
    // release Escape, and the claim ends for both: claims are keyed by combination alone.
    std::vector<std::string> ran;
    hotkeys.claim(escape, [&] { ran.push_back("labels"); });
    hotkeys.claim(escape, [&] { ran.push_back("overview"); });
    hotkeys.release(escape);
    EXPECT_TRUE(service->live.empty());
    EXPECT_EQ(service->unregistered, std::vector<HotkeyService::Ref>{1000});
    EXPECT_TRUE(hotkeys.claimedCombos().empty());
    // The signature alone decides that a press belongs to the registry. One that arrives after the
    // release is accepted and runs nothing.
    EXPECT_TRUE(service->press(1)) << "still ours, and handled";
    EXPECT_TRUE(ran.empty());
    // A round of suspend and resume registers whatever the registry still remembers, so a
    // forgotten claim shows as no further attempt.
    hotkeys.suspend();
    hotkeys.resume();
    EXPECT_EQ(service->attempts.size(), 1u) << "a released claim is not registered again";
}

TEST_F(HotkeysTest, ClaimWhileSuspendedRegistersAtResumeAndOneReleasedMeanwhileNever) {
    hotkeys.suspend();
    int ran = 0;
    hotkeys.claim(escape, [&] { ++ran; });
    hotkeys.claim(KeyCombo{48, 0}, [] {});
    // Released before it was ever registered, so the registry only has to forget it and there is
    // nothing to withdraw.
    hotkeys.release(KeyCombo{48, 0});
    EXPECT_TRUE(service->attempts.empty());
    hotkeys.resume();
    ASSERT_EQ(service->attempts.size(), 1u);
    EXPECT_EQ(service->attempts[0].combo, escape);
    // Claiming while suspended uses no id: the first real attempt, made at resume, gets 1.
    EXPECT_EQ(hotkeys.claimedCombos(), (std::map<std::uint32_t, KeyCombo>{{1, escape}}));
    service->press(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(HotkeysTest, ARefusedClaimIsSilentAndTriedAgainAtResume) {
    service->refused = {escape};
    int notices = 0;
    auto watch = hotkeys.observeTaken([&](const KeyComboSet&) { ++notices; });
    // The refusal uses up id 1, yet the claim is remembered. Nobody is told, so a caller learns of
    // it only from claimedCombos().
    hotkeys.claim(escape, [] {});
    EXPECT_TRUE(hotkeys.claimedCombos().empty());
    EXPECT_TRUE(hotkeys.taken().empty());
    EXPECT_EQ(notices, 0);
    service->refused.clear();
    hotkeys.suspend();
    hotkeys.resume();
    // The second attempt succeeds under id 2, without the caller claiming again.
    EXPECT_EQ(hotkeys.claimedCombos(), (std::map<std::uint32_t, KeyCombo>{{2, escape}}));
    EXPECT_TRUE(hotkeys.taken().empty()) << "claims never land in taken";
}

TEST_F(HotkeysTest, ClaimsAndBindingsOfOneCombinationKeepTheirOwnIdsAndOutcomes) {
    int claimRuns = 0;
    hotkeys.registerBindings({{"focusLeft", {left}}});
    // The fake grants one combination twice, so the binding is live as id 1 and the claim as id 2.
    // Each press goes by its id, not by its combination.
    hotkeys.claim(left, [&] { ++claimRuns; });
    EXPECT_EQ(service->live.size(), 2u);
    EXPECT_TRUE(service->press(1));
    EXPECT_TRUE(service->press(2));
    EXPECT_EQ(fired, std::vector<std::string>{"focusLeft"});
    EXPECT_EQ(claimRuns, 1);
    hotkeys.release(left);
    EXPECT_EQ(hotkeys.registeredNames(), (std::map<std::uint32_t, std::string>{{1, "focusLeft"}}))
        << "a claim never removes a binding";
}

TEST_F(HotkeysTest, PressesOfOtherSignaturesUnknownIdsOrWithoutAHandlerDoNothing) {
    hotkeys.registerBindings({{"focusLeft", {left}}});
    // False tells the service that the press isn't the registry's. For its own signature the
    // answer is true even if nothing runs.
    EXPECT_FALSE(service->press(1, 0x41424344u)) << "another signature is passed on";
    EXPECT_TRUE(service->press(99)) << "an unknown id counts as handled";
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(service->press(1));
    EXPECT_EQ(fired, std::vector<std::string>{"focusLeft"});
    // Without a handler the press of a live binding is still accepted, but no name is delivered.
    hotkeys.handler = nullptr;
    EXPECT_TRUE(service->press(1));
    EXPECT_EQ(fired.size(), 1u);
    // A withdrawn registration's id no longer fires.
    hotkeys.handler = [this](const std::string& name) { fired.push_back(name); };
    hotkeys.registerBindings({});
    // Calls the registry directly, without the service, with an id that belonged to focusLeft
    // until the bindings were cleared.
    hotkeys.fire(1);
    EXPECT_EQ(fired.size(), 1u);
}

// The release removes the claim while its action is still running, so the registry must keep the
// action alive until it returns and not use the removed entry afterwards.
TEST_F(HotkeysTest, AClaimActionMayReleaseItsOwnClaim) {
    int ran = 0;
    hotkeys.claim(escape, [&] {
        ++ran;
        hotkeys.release(escape);
    });
    EXPECT_TRUE(service->press(1));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(service->live.empty());
}

TEST_F(HotkeysTest, WithoutAServiceEveryBindingIsTakenAndANewServiceGetsEverything) {
    // With no service each attempt fails, so both bindings land in taken. The attempts still use
    // up ids: 1 and 2 for the bindings, 3 for the claim.
    Hotkeys registry;
    registry.registerBindings({{"focusLeft", {left}}, {"focusRight", {right}}});
    registry.claim(escape, [] {});
    EXPECT_EQ(registry.taken(), (KeyComboSet{left, right}));
    EXPECT_EQ(registry.nextID(), 4u);

    auto first = std::make_shared<FakeService>();
    // Setting a service registers the stored bindings and claims with it at once, under the new
    // ids 4 to 6, and empties taken because all are granted.
    registry.setService(first);
    EXPECT_TRUE(registry.taken().empty());
    EXPECT_EQ(first->liveIDs(), (std::set<std::uint32_t>{4, 5, 6}));
    EXPECT_EQ(first->installs, 1);

    auto second = std::make_shared<FakeService>();
    // The old service loses its registrations and its handler, and the new one gets the same three
    // under ids 7 to 9.
    registry.setService(second);
    EXPECT_TRUE(first->live.empty()) << "the old service's registrations are withdrawn";
    EXPECT_FALSE(first->handler) << "and it sends no more presses";
    EXPECT_EQ(second->liveIDs(), (std::set<std::uint32_t>{7, 8, 9}));

    registry.suspend();
    auto third = std::make_shared<FakeService>();
    // A change of service while suspended still withdraws from the old one but leaves the new one
    // untouched. The resume below then registers both bindings and the claim with it.
    registry.setService(third);
    EXPECT_TRUE(second->live.empty());
    EXPECT_TRUE(third->attempts.empty()) << "suspended: nothing registers until resume";
    registry.resume();
    EXPECT_EQ(third->live.size(), 3u);
}

} // namespace
} // namespace hotkeys_tests
} // namespace brevant
