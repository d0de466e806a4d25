/*
 * Checks the rule commands: a word such as float or strip=<name>, given for an app's bundle
 * identifier and perhaps a window title, edits the matching rule and answers with a sentence on
 * what it does now. The fixture's apply() unwraps the answer, setRules() puts a list in place
 * directly, and ids() reduces a list to keys that are easy to compare. The changes land in the
 * shared settings, so calls within one test build on each other.
 */
#include "AppCoreTestSupport.h"
#include "Varandel/AppRuleChange.h"

namespace rules_command_tests {
namespace {

using varandel::AppRule;
using varandel::AppRuleChange;

class RulesCommand : public AppCoreTest {
  protected:
    // For words that should be accepted. A refusal is recorded as a failure and comes back as an
    // empty string, so the test goes on; the test of a refused word calls AppRuleChange directly.
    std::string apply(const std::string& word, const std::string& bundle,
                      std::optional<std::string> title = std::nullopt) {
        auto result = AppRuleChange::apply(word, bundle, title);
        EXPECT_TRUE(std::holds_alternative<std::string>(result)) << word;
        return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : std::string();
    }
    void setRules(std::vector<AppRule> rules) {
        // The lambda moves out of a parameter it holds by reference, so this counts on modify()
        // running it once, before it returns.
        settings().modify([&](varandel::Config& c) { c.appRules = std::move(rules); });
    }
    // An id is the bundle identifier, followed by a newline and the title if the rule has one, as
    // in "com.example.app\nInbox".
    static std::vector<std::string> ids(const std::vector<AppRule>& rules) {
        std::vector<std::string> out;
        for (const auto& r : rules)
            out.push_back(r.id());
        return out;
    }
};

TEST_F(RulesCommand, EachWordChangesTheRuleAndSaysWhatItDoesNow) {
    struct Step {
        const char* word;
        std::optional<std::string> title;
        const char* answer;
    };
    // Run in turn on the same app, so each answer carries what earlier words set. Words match in
    // any case, but a strip's name keeps its own and loses the spaces around it. start replaces
    // end, beside clears the placement and an empty strip= clears the strip. The steps with a
    // title work on a second rule and leave the first alone.
    const Step steps[] = {
        {"float", std::nullopt, "com.example.chat's windows float."},
        {"tile", std::nullopt, "com.example.chat has no rule now."},
        {"FLOAT", std::nullopt, "com.example.chat's windows float."},
        {"full", std::nullopt, "com.example.chat's windows open full width."},
        {"end", std::nullopt, "com.example.chat's windows open full width and open at the end of the strip."},
        {"STRIP=  Chat Room ", std::nullopt,
         "com.example.chat's windows open full width and open at the end of the strip and open on the strip "
         "named "
         "Chat Room."},
        {"start", std::nullopt,
         "com.example.chat's windows open full width and open at the start of the strip and open on the "
         "strip "
         "named Chat Room."},
        {"strip=", std::nullopt,
         "com.example.chat's windows open full width and open at the start of the strip."},
        {"beside", std::nullopt, "com.example.chat's windows open full width."},
        {"float", "Picture in Picture",
         "com.example.chat's windows with \u201CPicture in Picture\u201D in their title float."},
        {"tile", "Picture in Picture",
         "com.example.chat's windows with \u201CPicture in Picture\u201D in their title tile."},
        {"remove", "Picture in Picture",
         "com.example.chat's windows with \u201CPicture in Picture\u201D in their title have no rule of "
         "their own now."},
        {"remove", std::nullopt, "com.example.chat's windows have no rule of their own now."},
    };
    for (const auto& step : steps)
        EXPECT_EQ(apply(step.word, "com.example.chat", step.title), step.answer) << step.word;
    // The two remove steps took away the titled and the untitled rule, so nothing may be left,
    // neither in the live settings nor in the stored copy.
    EXPECT_TRUE(settings().config().appRules.empty());
    EXPECT_EQ(stored()->appRules, settings().config().appRules);
}

TEST_F(RulesCommand, APlainRuleWithoutTitleLeavesTheListButOneWithATitleStays) {
    apply("float", "com.example.app");
    EXPECT_EQ(ids(settings().config().appRules), (std::vector<std::string>{"com.example.app"}));
    // Without a title, tile leaves the rule with nothing to say, so it is dropped. With a title
    // the rule is kept, even though the app has no other rule here.
    apply("tile", "com.example.app");
    EXPECT_TRUE(settings().config().appRules.empty());
    apply("tile", "com.example.app", "Notes");
    EXPECT_EQ(ids(settings().config().appRules), (std::vector<std::string>{"com.example.app\nNotes"}));
}

TEST_F(RulesCommand, FullOnAFloatingRuleTilesIt) {
    // Starts as a floating rule with a width of 0.5. full has to replace the width and clear the
    // floating flag too.
    setRules({AppRule("com.example.app", std::nullopt, true, 0.5)});
    EXPECT_EQ(apply("full", "com.example.app"), "com.example.app's windows open full width.");
    EXPECT_FALSE(settings().config().appRules.at(0).float_);
}

TEST_F(RulesCommand, WidthsReadAsWholePercentages) {
    struct Case {
        double width;
        const char* sentence;
    };
    // Percentages are cut, not rounded: 2/3 is 66.67 and reads 66. Yet 0.29 times 100 comes to
    // just under 29 in a double and must still read 29, so a plain cast won't do. From 1.0 up it
    // is full width, and -1e20 gives a number too large for a 64-bit integer.
    const Case cases[] = {
        {0.5, "a's windows open 50% wide."},
        {0.29, "a's windows open 29% wide."},
        {1.0 / 3.0, "a's windows open 33% wide."},
        {2.0 / 3.0, "a's windows open 66% wide."},
        {0.999, "a's windows open 99% wide."},
        {0.001, "a's windows open 0% wide."},
        {1.0, "a's windows open full width."},
        {1e300, "a's windows open full width."},
        {-1e20, "a's windows open -10000000000000000000000% wide."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppRuleChange::describe(AppRule("a", std::nullopt, false, c.width)), c.sentence) << c.width;
    // The parts are joined in a fixed order, width, then placement, then strip, with "and" before
    // each one after the first.
    EXPECT_EQ(
        AppRuleChange::describe(AppRule("a", std::nullopt, false, 0.5, AppRule::Placement::end, "Chat")),
        "a's windows open 50% wide and open at the end of the strip and open on the strip named Chat.");
}

TEST_F(RulesCommand, NewTitleRulesGoRightAfterTheAppsLastRule) {
    setRules(
        {AppRule("com.example.app"), AppRule("other"), AppRule("com.example.app", "Inbox"), AppRule("last")});
    apply("float", "com.example.app", "Compose");
    apply("float", "new.app", "Settings");
    apply("float", "COM.EXAMPLE.APP"); // bundle identifiers keep their case
    // Compose goes behind Inbox, the app's last rule, although "other" lies between the app's two.
    // new.app has no rule to follow and goes to the end, as does the identifier in capitals, which
    // counts as a different app.
    EXPECT_EQ(ids(settings().config().appRules),
              (std::vector<std::string>{"com.example.app", "other", "com.example.app\nInbox",
                                        "com.example.app\nCompose", "last", "new.app\nSettings",
                                        "COM.EXAMPLE.APP"}));
}

TEST_F(RulesCommand, RemoveTakesOnlyTheRuleNamed) {
    // A rule is matched by bundle identifier and title together. Leaving out the title means the
    // untitled rule alone, not every rule of the app, so Compose survives both removals.
    setRules({AppRule("com.example.app", std::nullopt, true), AppRule("com.example.app", "Inbox", true),
              AppRule("com.example.app", "Compose", true)});
    apply("remove", "com.example.app", "Inbox");
    EXPECT_EQ(ids(settings().config().appRules),
              (std::vector<std::string>{"com.example.app", "com.example.app\nCompose"}));
    apply("remove", "com.example.app");
    EXPECT_EQ(ids(settings().config().appRules), (std::vector<std::string>{"com.example.app\nCompose"}));
}

TEST_F(RulesCommand, AnUnknownWordIsRefusedAndNothingIsStored) {
    auto result = AppRuleChange::apply("Wobble", "com.example.app");
    ASSERT_TRUE(std::holds_alternative<AppRuleChange::Failure>(result));
    EXPECT_EQ(
        std::get<AppRuleChange::Failure>(result).description(),
        "Unknown rule 'Wobble'. Use one of: float|tile|full|start|end|beside|strip=<name>|strip=|remove.");
    // The word is refused before anything is saved, and the message quotes it as it was typed.
    EXPECT_EQ(defaults->writes, 0);
}

TEST_F(RulesCommand, AChangeReachesTheSettingsSubscribers) {
    std::vector<std::size_t> ruleCounts;
    auto subscription =
        settings().subscribe([&](const varandel::Config& c) { ruleCounts.push_back(c.appRules.size()); });
    apply("float", "com.example.app");
    // One command makes one publication and one write. Subscribing itself publishes nothing, or a
    // 0 would come first.
    EXPECT_EQ(ruleCounts, (std::vector<std::size_t>{1}));
    EXPECT_EQ(defaults->writes, 1);
}

} // namespace
} // namespace rules_command_tests
