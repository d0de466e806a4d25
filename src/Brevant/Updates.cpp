/*
 * Stands between the app's interface and an update engine. start() hands the engine a delegate
 * that forwards its reports here, and until then the settings read as off and changes to them
 * don't reach the engine. A scheduled find that isn't shown becomes the waiting version, which is
 * cleared when the user attends to it or the session ends. The update command and the About
 * section are built from the same queries.
 */
#include "Brevant/Updates.h"

#include "BrevantCore/AppIdentity.h"

namespace brevant {
namespace {

std::shared_ptr<Updater>& sharedUpdater() {
    static std::shared_ptr<Updater> updater = std::make_shared<NullUpdater>();
    return updater;
}

} // namespace

// A null updater is replaced, so updater_ is never null and the other methods call it without
// checking.
Updates::Updates(std::shared_ptr<Updater> updater)
    : updater_(updater ? std::move(updater) : std::make_shared<NullUpdater>()) {}

// Allocated once and never destroyed, so the `this` captured by the delegate in start() stays
// valid as long as the process runs.
Updates& Updates::shared() {
    static Updates* updates = new Updates(sharedUpdater());
    return *updates;
}

bool Updates::isConfigured() {
    return sharedUpdater()->isConfigured();
}

bool Updates::configured() const {
    return updater_->isConfigured();
}

void Updates::start() {
    if (started_ || !configured()) return;
    // Set before the engine starts, so a callback made during its start already sees a started
    // object, and a nested start() returns at once.
    started_ = true;
    Updater::Delegate delegate;
    delegate.shouldShowScheduledUpdate = [this](bool focus) { return shouldShowScheduledUpdate(focus); };
    delegate.willShow = [this](bool showing, const std::string& version, bool user) {
        willShowUpdate(showing, version, user);
    };
    delegate.userAttended = [this] { userAttended(); };
    delegate.sessionEnds = [this] { sessionEnds(); };
    updater_->start(std::move(delegate));
}

void Updates::checkNow() {
    if (activate) activate();
    if (started_) updater_->checkNow();
}

bool Updates::canCheck() const {
    return started_ && updater_->canCheck();
}

bool Updates::checksAutomatically() const {
    return started_ && updater_->checksAutomatically();
}

// onWillChange runs while the old value can still be read, and also before start(), when nothing
// is then written.
void Updates::setChecksAutomatically(bool on) {
    if (onWillChange) onWillChange();
    if (started_) updater_->setChecksAutomatically(on);
}

bool Updates::installsAutomatically() const {
    return started_ && updater_->installsAutomatically();
}

void Updates::setInstallsAutomatically(bool on) {
    if (onWillChange) onWillChange();
    if (started_) updater_->setInstallsAutomatically(on);
}

std::optional<double> Updates::lastChecked() const {
    return started_ ? updater_->lastChecked() : std::nullopt;
}

void Updates::setWaiting(std::optional<std::string> value) {
    // An equal value notifies nobody: if userAttended() clears the version and sessionEnds()
    // follows, onChange runs once.
    if (value == waiting_) return;
    waiting_ = std::move(value);
    if (onChange) onChange();
}

// A scheduled find of 2.0 with `showing` false makes "2.0" the waiting version. With `showing`
// true the app comes forward and the waiting version stays as it was.
void Updates::willShowUpdate(bool showing, const std::string& displayVersion, bool userInitiated) {
    if (showing) {
        if (activate) activate();
        return;
    }
    // The user who asked for the check sees its outcome; only a quiet scheduled find waits.
    if (!userInitiated) setWaiting(displayVersion);
}

void Updates::userAttended() {
    setWaiting(std::nullopt);
}

void Updates::sessionEnds() {
    setWaiting(std::nullopt);
}

void Updates::runUpdateCommand(const Commands::ReplyCallback& reply) {
    if (!configured()) {
        reply(Commands::Failure{notConfiguredMessage});
        return;
    }
    checkNow();
    // Sent as soon as checkNow() returns, so Ok says nothing about what a check finds.
    reply(Commands::Ok{""});
}

Updates::AboutSection Updates::aboutSection() const {
    AboutSection section;
    section.configured = configured();
    // Without a configured engine just the note is filled in; the remaining members keep their
    // defaults, with the toggles off.
    if (!section.configured) {
        section.note = notConfiguredMessage;
        return section;
    }
    const std::string name = AppIdentity::current().name;
    section.checksAutomatically = checksAutomatically();
    section.installsAutomatically = installsAutomatically();
    // Automatic installation can be switched only while automatic checks are on.
    section.installToggleEnabled = section.checksAutomatically;
    section.lastCheckedLabel = "Last checked";
    section.lastChecked = lastChecked();
    section.checkNowEnabled = canCheck();
    section.footer = name +
                     " looks for a new version once a day. Updates installed automatically take effect "
                     "the next time " +
                     name + " starts.";
    return section;
}

} // namespace brevant
