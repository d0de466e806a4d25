/*
 * Puts letter chips over windows and turns a typed key or a clicked chip into a jump. Opening
 * sorts the labels by the display that holds most of each window, fills one panel per such
 * display, gives one of them the keyboard and claims Escape. Panels report back through handlers
 * that lead to a jump or a plain close, and both paths go through the same closing step, which
 * hides the panels and gives Escape up. Panels are kept between openings, while the labels last
 * only as long as they are open.
 */
#include "Varandel/Overlays/JumpLabels.h"

#include <cmath>

namespace varandel {

namespace JumpLabelGeometry {

Rect chipSquare(Point center) {
    const double half = chipSize / 2;
    // Rounding the edges outward can add a point: a centre at x 100.5 spans 73.5 to 127.5, which
    // becomes 73 to 128, so 55 wide.
    const double x0 = std::floor(center.x - half), y0 = std::floor(center.y - half);
    const double x1 = std::ceil(center.x + half), y1 = std::ceil(center.y + half);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<std::string> chipAt(const std::vector<JumpChip>& chips, Point point) {
    for (const JumpChip& chip : chips)
        if (chipSquare(chip.center).insetBy(-clickTolerance, -clickTolerance).contains(point))
            return chip.key;
    return std::nullopt;
}

std::optional<int> homeDisplay(const Rect& frame, const std::vector<Display>& displays) {
    if (displays.empty()) return std::nullopt;
    auto area = [&](const Display& d) {
        const Rect part = d.frame.intersection(frame);
        return part.width() * part.height();
    };
    int best = 0;
    double bestArea = area(displays[0]);
    for (int i = 1; i < static_cast<int>(displays.size()); ++i) {
        const double a = area(displays[i]);
        // With strict comparison a tie keeps the earlier display: areas 300, 500, 500 give index
        // 1.
        if (a > bestArea) {
            best = i;
            bestArea = a;
        }
    }
    return best;
}

std::optional<std::string> typedKey(bool escape, std::string_view characters) {
    if (escape) return std::nullopt;
    // One character is one UTF-8 sequence: a lead byte and its continuation bytes.
    int characterCount = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" counts as one
    // character, while "e" followed by a separate combining accent counts as two and types
    // nothing.
    for (unsigned char c : characters)
        if ((c & 0xC0) != 0x80) ++characterCount;
    if (characterCount != 1) return std::nullopt;
    std::string key(characters);
    // Only ASCII letters change. The bytes of longer UTF-8 sequences lie outside A to Z, so they
    // pass through intact and "É" stays a capital.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string chipText(const std::string& key) {
    std::string text = key;
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace JumpLabelGeometry

std::shared_ptr<JumpLabels> JumpLabels::create(JumpLabelsHost& host, JumpLabelsEnvironment env) {
    // The constructor is private, so std::make_shared could not call it. Shared ownership is
    // required because the callbacks rely on weak_from_this().
    return std::shared_ptr<JumpLabels>(new JumpLabels(host, std::move(env)));
}

JumpLabels::JumpLabels(JumpLabelsHost& host, JumpLabelsEnvironment env) : host_(host), env_(std::move(env)) {}

JumpLabels::~JumpLabels() {
    // A claim must not outlive the labels it closes.
    if (isOpen_ && env_.claims) env_.claims->release(JumpLabelGeometry::escape, claimant);
}

void JumpLabels::show(const std::vector<JumpLabel>& labels) {
    const auto manager = host_.manager();
    if (!manager) return;
    // Closing comes before the new labels are stored, since it clears labels_. It also hides the
    // panel of a display that had labels last time but has none now. Without a manager this point
    // isn't reached, and labels already open stay as they are.
    close();
    labels_ = labels;
    isOpen_ = true;

    const std::optional<WindowID> focused = manager->focusedID();
    const Point pointer = env_.pointer ? env_.pointer() : Point{};
    const std::vector<Display>& displays = manager->displays;

    // These pointers refer to elements of labels_, so that vector must not change until the chips
    // are built.
    std::vector<std::vector<const JumpLabel*>> byDisplay(displays.size());
    for (const JumpLabel& label : labels_)
        if (auto home = JumpLabelGeometry::homeDisplay(label.frame, displays))
            byDisplay[*home].push_back(&label);

    JumpLabelPanel* candidate = nullptr;
    std::optional<std::string> candidateDisplay;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (byDisplay[i].empty()) continue;
        const Display& display = displays[i];
        auto found = panels_.find(display.uuid);
        JumpLabelPanel& panel = found != panels_.end() ? *found->second : makePanel(display.uuid);
        std::vector<JumpChip> chips;
        // Label points are in global coordinates and chips in the display's own: with a display
        // starting at x 1920, a label at x 2000 gets a chip at x 80.
        for (const JumpLabel* label : byDisplay[i])
            chips.push_back({label->key,
                             {label->point.x - display.frame.x(), label->point.y - display.frame.y()},
                             focused.has_value() && *focused == label->window});
        panel.setChips(chips);
        panel.place(display.frame);
        panel.orderFront();
        // The first panel shown is the fallback, and the display under the pointer replaces it. If
        // that display has no labels it was skipped above, so the keyboard goes to the first one
        // that has some.
        if (display.frame.contains(pointer) || !candidate) {
            candidate = &panel;
            candidateDisplay = display.uuid;
        }
    }
    keyDisplay_ = candidateDisplay;
    if (candidate) candidate->takeKeys();

    if (env_.claims) {
        // The claim stack is held by env_, so an action owning this object would form a cycle and
        // keep it alive forever.
        std::weak_ptr<JumpLabels> weak = weak_from_this();
        env_.claims->claim(JumpLabelGeometry::escape, claimant, [weak] {
            if (auto self = weak.lock()) self->close();
        });
    }
    EngineLog::layout()([&] {
        std::string keys;
        for (const JumpLabel& label : labels_)
            keys += label.key;
        return "jump labels: " + keys;
    });
}

JumpLabelPanel& JumpLabels::makePanel(const std::string& uuid) {
    std::unique_ptr<JumpLabelPanel> panel = env_.makePanel ? env_.makePanel(uuid) : nullptr;
    // Without a way to draw, labels still open, close and take typed keys; nothing shows.
    struct Nothing final : JumpLabelPanel {
        void setHandlers(std::function<void(const std::string&)>, std::function<void()>) override {}
        void setChips(const std::vector<JumpChip>&) override {}
        void place(const Rect&) override {}
        void orderFront() override {}
        void takeKeys() override {}
        void orderOut() override {}
    };
    if (!panel) panel = std::make_unique<Nothing>();
    // The panel belongs to this object, so its handlers hold it weakly as well; locking keeps it
    // alive until the handler returns.
    std::weak_ptr<JumpLabels> weak = weak_from_this();
    panel->setHandlers(
        [weak](const std::string& key) {
            if (auto self = weak.lock()) self->typed(key);
        },
        [weak] {
            if (auto self = weak.lock()) self->close();
        });
    auto& stored = panels_[uuid];
    stored = std::move(panel);
    return *stored;
}

void JumpLabels::typed(const std::string& key) {
    // The window is looked up before closing, because closing empties labels_. An unknown key
    // finds no target and just closes the labels.
    std::optional<WindowID> target;
    for (const JumpLabel& label : labels_)
        if (label.key == key) {
            target = label.window;
            break;
        }
    close();
    if (!target) return;
    if (auto manager = host_.manager()) manager->jump(*target);
}

void JumpLabels::close() {
    // Repeated calls stop here, so panels and claim are given up once per opening.
    if (!isOpen_) return;
    isOpen_ = false;
    labels_.clear();
    for (const auto& [uuid, panel] : panels_)
        panel->orderOut();
    // Only this claim ends: an overlay that claimed Escape before keeps it.
    if (env_.claims) env_.claims->release(JumpLabelGeometry::escape, claimant);
}

std::string JumpLabels::report() const {
    if (!isOpen_) return "closed";
    std::string out;
    for (const JumpLabel& label : labels_) {
        if (!out.empty()) out += ' ';
        out += JumpLabelGeometry::chipText(label.key) + ":" + std::to_string(label.window);
    }
    return out;
}

} // namespace varandel
