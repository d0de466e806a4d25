/*
 * Speaks announcements through speech-dispatcher while a screen reader is running.
 * Announcer::configure puts the check and the speaker into one shared state, and say consults both
 * on each call before handing the text over. The speaker opens its connection on first use, keeps
 * it for later texts and drops it when a send fails.
 */
#include "Varandel/Announcer.h"

#include "BrevantCore/Log.h"

#include <cstdlib>
#include <libspeechd.h>

namespace varandel {

namespace {

struct AnnouncerState {
    std::function<bool()> screenReaderRunning;
    std::shared_ptr<Speaker> speaker;
};

// Built on first use with both members empty, so say can be called before configure and simply
// returns.
AnnouncerState& state() {
    static AnnouncerState shared;
    return shared;
}

class SpeechDispatcherSpeaker final : public Speaker {
  public:
    ~SpeechDispatcherSpeaker() override {
        if (connection_) spd_close(connection_);
    }

    void speak(const std::string& text, int priority) override {
        if (!connection_) {
            char* error = nullptr;
            // The 1 lets the library start the speech service if it isn't running yet.
            connection_ =
                spd_open2("varandel", "announcements", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
            if (!connection_) {
                // complained_ is not reset after a successful connection, so one speaker logs this
                // at most once.
                if (!complained_)
                    brevant::Log::lifecycle().error(
                        std::string("Announcements can't be spoken: speech-dispatcher "
                                    "could not be reached (") +
                        (error ? error : "no reason given") + ").");
                complained_ = true;
                free(error);
                return;
            }
        }
        // A high announcement interrupts what is being said, as a screen reader's own would.
        const SPDPriority level = priority >= Announcer::highPriority ? SPD_IMPORTANT : SPD_MESSAGE;
        // A text that fails here is not sent again.
        if (spd_say(connection_, level, text.c_str()) < 0) {
            // The service went away: reconnect on the next announcement.
            spd_close(connection_);
            connection_ = nullptr;
        }
    }

  private:
    SPDConnection* connection_ = nullptr;
    bool complained_ = false;
};

} // namespace

void Announcer::say(const std::string& text) {
    auto& s = state();
    // The order matters: calling an empty std::function would throw, so it is tested first.
    if (text.empty() || !s.speaker || !s.screenReaderRunning || !s.screenReaderRunning()) return;
    s.speaker->speak(text, highPriority);
}

void Announcer::configure(std::function<bool()> screenReaderRunning, std::shared_ptr<Speaker> speaker) {
    state() = {std::move(screenReaderRunning), std::move(speaker)};
}

std::shared_ptr<Speaker> makeSpeechDispatcherSpeaker() {
    return std::make_shared<SpeechDispatcherSpeaker>();
}

} // namespace varandel
