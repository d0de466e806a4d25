#pragma once

#include "Host/Foundation/Callback.h"
#include "VarandelCore/Geometry.h"
#include "VarandelCore/Strip.h"
#include "VarandelEngine/Config.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varandel::stripbar {

// An app's icon as plain pixels (32-bit ARGB, not premultiplied, row by row), so the bar's logic
// can carry icons without a toolkit. Icons are shared and compared by identity, never by content.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};
using IconRef = std::shared_ptr<const IconImage>;

// The model of one display's strip bar: collapsed it is the strip indicator (a tile per column),
// expanded the timeline (a chip per window under its column). It holds what the view draws, the
// geometry it draws with, the pinned timeline's keyboard selection and the callbacks through which
// the view and the keyboard act. It owns no window and knows no window manager: the panel fills
// tiles, metrics and flags, the controller the strip dots and the callbacks. Main thread only.
class StripBarModel {
  public:
    // One window of a column.
    struct Chip {
        WindowID id = 0;
        IconRef icon; // none when the app has no icon; equal only when it is the same image
        std::string label;
        std::string name; // spoken name
        bool operator==(const Chip&) const = default;
    };

    // One column with windows.
    struct Tile {
        WindowID id = 0; // the column's first window
        int column = 0;
        std::vector<Chip> windows;
        int active = 0;
        bool focused = false;
        bool onScreen = false;
        bool operator==(const Tile&) const = default;

        // The first chip's label, with " +N" for the N further chips.
        std::string label() const;
        // The chips' spoken names joined with ", ".
        std::string spokenName() const;
    };

    // The levels of the display and Space, and which one is shown.
    struct Strips {
        int count = 1;
        int shown = 0;
        bool operator==(const Strips&) const = default;
    };

    // The geometry the bar is drawn with, in points.
    struct Metrics {
        TimelineLook look = TimelineLook::glass;
        double icon = 48;
        double tile = 60;
        double cell = 60;
        double spacing = 7;
        double rowSpacing = 6;
        double padH = 10;
        double padTop = 10;
        double padBottom = 10;
        double label = 0;
        double radius = 22;
        double tileRadius = 16;
        int columns = 1;
        int rows = 1;
        bool operator==(const Metrics&) const = default;
    };

    enum class Direction { left, right, up, down };

    // A key press as the pinned timeline sees it: the virtual key code and the two modifiers that
    // count (other modifiers are ignored).
    struct KeyPress {
        std::uint32_t keyCode = 0;
        bool shift = false;
        bool command = false;
    };

    // Virtual key codes the timeline answers.
    static constexpr std::uint32_t keyLeft = 123;
    static constexpr std::uint32_t keyRight = 124;
    static constexpr std::uint32_t keyDown = 125;
    static constexpr std::uint32_t keyUp = 126;
    static constexpr std::uint32_t keyReturn = 36;
    static constexpr std::uint32_t keySpace = 49;
    static constexpr std::uint32_t keyKeypadEnter = 76;

    // The one computation of the bar's geometry; the glass look reads the dock icon size.
    static Metrics metrics(int columns, int rows, bool expanded, bool labels, TimelineLook look,
                           double maxWidth);
    // The same with the icon size given, so it is a pure function.
    static Metrics metrics(int columns, int rows, bool expanded, bool labels, TimelineLook look,
                           double maxWidth, double dockIcon);
    // Width and height of a bar drawn with these metrics.
    static Size barSize(const Metrics& m);

    // The icon size the glass bar is built around: 48 unless a source says otherwise, kept to
    // 32...64 and rounded. There is no dock to ask on this desktop, so the app may set a source.
    static double dockIconSize();
    static double dockIconSize(std::optional<double> preference);
    static void setDockIconSizeSource(std::function<std::optional<double>()> source);

    // ---- Published state: each setter assigns only a changed value and reports whether it did;
    // every change calls `onChanged`.
    const std::vector<Tile>& tiles() const { return tiles_; }
    bool setTiles(std::vector<Tile> tiles);
    const Strips& strips() const { return strips_; }
    bool setStrips(Strips strips);
    bool expanded() const { return expanded_; }
    // Whether the app animates at all now (its animation setting): the bar's tiles and marker glide
    // only while it does.
    bool animates() const { return animates_; }
    void setAnimates(bool on) { animates_ = on; }
    bool setExpanded(bool on);
    bool labels() const { return labels_; }
    bool setLabels(bool on);
    const Metrics& metrics() const { return metrics_; }
    bool setMetrics(const Metrics& metrics);
    bool takesKeys() const { return takesKeys_; }
    bool setTakesKeys(bool on);
    std::optional<WindowID> selected() const { return selected_; }
    bool setSelected(std::optional<WindowID> id);

    std::function<void()> onChanged;

    // ---- Callbacks, wired by the controller. Each one may lay the app out again, which wires
    // them afresh while the call still runs: host::Callback keeps the running one whole.
    host::Callback<void(int)> onSelectColumn;
    host::Callback<void(WindowID)> onSelectWindow;
    host::Callback<void(WindowID, DropTarget)> onDrop;
    host::Callback<void(WindowID, int)> onMove;
    host::Callback<void(int)> onStrip;
    host::Callback<void(WindowID, int)> onSendToStrip;
    host::Callback<void(int)> onShowStrip;

    // ---- Keyboard and selection.
    // True when the pinned timeline used the key.
    bool key(const KeyPress& press);
    void move(Direction direction);
    std::optional<WindowID> selectionOrFocus() const;

    // Where a chip dragged to this point of the bar (origin top left) would land; none when the drop
    // would change nothing or the window is not in the bar.
    std::optional<DropTarget> dropTarget(Point at, WindowID dragging) const;

    // Where a window's chip is: tile index and row.
    std::optional<std::pair<int, int>> place(std::optional<WindowID> id) const;

    // Top left of a column's slot and of a row, as the view draws them.
    double columnX(int column) const { return metrics_.padH + column * (metrics_.cell + metrics_.spacing); }
    double rowY(int row) const {
        return metrics_.padTop + row * (metrics_.tile + metrics_.label + metrics_.rowSpacing);
    }

  private:
    void changed() {
        if (onChanged) onChanged();
    }

    std::vector<Tile> tiles_;
    Strips strips_;
    bool expanded_ = false;
    bool animates_ = true;
    bool labels_ = false;
    Metrics metrics_;
    bool takesKeys_ = false;
    std::optional<WindowID> selected_;
};

} // namespace varandel::stripbar
