#pragma once

#include "BrevantCore/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brevant {

// How a shortcut recorder withdraws the global hot keys while it is on screen and puts them back
// when it goes: the app connects these to its hot-key registry. Either may be empty.
struct HotkeySuspension {
    std::function<void()> suspend;
    std::function<void()> resume;
};

// What the shortcut recorder does with one key press, and the texts of the recorder, the chip and
// the field. No toolkit: the views forward key presses here.
class ShortcutRecording {
  public:
    static constexpr std::uint32_t escapeKey = 53; // the virtual key code of Escape

    struct Modifiers {
        bool control = false;
        bool option = false;
        bool shift = false;
        bool command = false;
    };

    enum class Outcome { record, cancel, beep };
    struct Result {
        Outcome outcome = Outcome::beep;
        std::optional<KeyCombo> combo; // only when recorded
        bool operator==(const Result&) const = default;
    };

    // The modifier mask as shortcuts store it: Control 4096, Option 2048, Shift 512, Command 256.
    static std::uint32_t mask(Modifiers modifiers);
    // Escape cancels whatever is held; a key with Control, Option or Command is recorded; a key
    // alone or with Shift only is refused with a beep and the recorder keeps waiting.
    static Result keyDown(std::uint32_t virtualKey, Modifiers modifiers);
    // The virtual key of a key press as X reports it: by its X key code (the physical key) when
    // known, else by the keysym it typed. Nothing for a key the table does not know.
    static std::optional<std::uint32_t> virtualKey(std::uint32_t xKeycode, std::uint32_t keysym);

    static constexpr const char* prompt = "Type shortcut…";
    static constexpr const char* promptAccessibility = "Type a shortcut, or press Escape to cancel";
    static constexpr const char* recordButton = "Record Shortcut";
    // "Record a shortcut to " and the field's label in lower case.
    static std::string recordAccessibility(const std::string& label);
    // "<App> already uses these keys for another shortcut."
    static std::string takenWarning();
    // "Remove " and the spoken form of the shortcut.
    static std::string removeAccessibility(const KeyCombo& combo);
};

// One recorder's time on screen: the hot keys are suspended when it begins and resumed when it
// ends, once each, whatever order the toolkit reports showing and hiding in.
class RecordingSession {
  public:
    explicit RecordingSession(HotkeySuspension hotkeys) : hotkeys_(std::move(hotkeys)) {}
    ~RecordingSession() { end(); }
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    void begin();
    void end();
    bool active() const { return active_; }

  private:
    HotkeySuspension hotkeys_;
    bool active_ = false;
};

} // namespace brevant
