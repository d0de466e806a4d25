#pragma once

#include <functional>
#include <memory>
#include <string>

namespace varandel {

// Something that speaks a text aloud for a screen-reader user.
class Speaker {
  public:
    virtual ~Speaker() = default;
    // `priority` follows the announcement priorities of screen readers: 90 is high, spoken at once.
    virtual void speak(const std::string& text, int priority) = 0;
};

// The window manager's spoken announcements. Nothing is said unless a screen reader is running
// and the text has something in it: a sighted user never hears the app, and a screen reader never
// gets an empty utterance. Main thread only.
class Announcer {
  public:
    static constexpr int highPriority = 90;

    static void say(const std::string& text);

    // The screen-reader check and the speaker in force. The app installs the desktop's
    // accessibility bus and speech-dispatcher at launch; until then nothing is said.
    static void configure(std::function<bool()> screenReaderRunning, std::shared_ptr<Speaker> speaker);
};

// Speaks through speech-dispatcher. The connection is opened on the first announcement, so a
// session without screen reader never starts the speech service; a failed connection is logged
// once and tried again on the next announcement.
std::shared_ptr<Speaker> makeSpeechDispatcherSpeaker();

} // namespace varandel
