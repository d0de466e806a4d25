#pragma once

#include "Host/Foundation/Callback.h"
#include "Varandel/X11/WindowPreviews.h"
#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::overview {

// A picture the Overview draws: a window's preview or an app's icon. Shared and never changed once
// made, so two cards showing the same icon hold the same object and compare equal by identity.
using OverviewImage = std::shared_ptr<const PreviewImage>;

// The Overview's state: the rows (strips) and cards (windows) to draw, the previews, the selected
// window, the search query and the canvas geometry, with the selection logic (search, arrows,
// sending the selected window to another strip, Escape). All geometry is in points of the canvas:
// origin at its top left corner, y down.
//
// The published fields are written through set(), which writes only a value that differs, or
// write(), which always writes; either way a write tells the observer which field it was, so the
// views redraw. Main thread only.
class OverviewModel {
  public:
    struct Card {
        WindowID id = 0;
        int strip = 0;  // index of the card's row in `rows`
        int column = 0; // the window's column in its strip
        int row = 0;    // the window's place in its column's stack (0 in a tabbed column)
        Rect frame;
        std::string app;
        std::string title;
        OverviewImage icon; // compared by identity
        bool focused = false;
        int tabs = 1;
        bool operator==(const Card&) const = default;
    };

    struct Row {
        int index = 0;
        std::optional<std::string> name;
        double top = 0;
        double height = 0;
        Rect onScreen;
        bool shown = false;
        bool empty = false;
        // The strip the row stands for, so an act that started on a row (naming it) still reaches
        // that strip, or nothing, after the rows were rebuilt meanwhile.
        StripKey key;
        bool operator==(const Row&) const = default;
    };

    enum class Direction { left, right, up, down };

    enum class Field {
        cards,
        rows,
        labeled,
        previews,
        selected,
        viewport,
        size,
        radius,
        previewsWanted,
        previewsAllowed,
        query,
        focusRequests,
        scrollRequests,
    };

    // ---- Published fields (read them directly; write them through set/write) -------------------
    std::vector<Card> cards;
    std::vector<Row> rows;
    bool labeled = false;
    std::map<WindowID, OverviewImage> previews;
    std::optional<WindowID> selected;
    Rect viewport;
    Size size;
    double radius = 6;
    bool previewsWanted = false;
    bool previewsAllowed = false;
    std::string query;
    // Each increase asks the view to give the search field the keyboard.
    int focusRequests = 0;
    // Each increase asks the view to scroll the selected card into the middle: raised by the keys
    // and by searching, never by the pointer, so the canvas does not run away from a resting pointer.
    int scrollRequests = 0;

    // ---- Plain fields -------------------------------------------------------------------------
    // Only rendered into a still picture: no live controls, no scrolling, row keys left alone.
    bool still = false;
    host::Callback<void(WindowID)> onChoose;
    host::Callback<void()> onClose;
    // The window and the row index it goes to: −1 a new strip above all, the row count one below.
    host::Callback<void(WindowID, int)> onSend;
    // The row index and its new name; none or only white space removes the name.
    host::Callback<void(int, std::optional<std::string>)> onRename;
    host::Callback<void()> onPreviews;
    // Told of every write of a published field.
    host::Callback<void(Field)> onWrite;

    // Writes a published field only when the value differs; true when it wrote.
    template <class T> bool set(T& field, T value, Field which) {
        if (field == value) return false;
        field = std::move(value);
        notify(which);
        return true;
    }
    // Writes a published field whatever its value.
    template <class T> void write(T& field, T value, Field which) {
        field = std::move(value);
        notify(which);
    }

    // ---- Selection logic ----------------------------------------------------------------------
    void search(const std::string& text);
    bool matches(const Card& card) const;
    void move(Direction direction);
    void sendSelected(int delta);
    void escape();
    // Return: the selected window when it matches the query, else the first match (as the count
    // line promises); nothing when nothing is selected.
    void choose();
    // The pointer rests on a card: it becomes the selection, without scrolling.
    void selectByPointer(WindowID id);
    void requestFocus() { write(focusRequests, focusRequests + 1, Field::focusRequests); }

    // The first card of a window, or null.
    const Card* card(WindowID id) const;
    // How many cards match the query.
    int matchCount() const;
    // The index of the row standing for a strip, none when no row does any more.
    std::optional<int> rowIndex(const StripKey& key) const;

  private:
    void notify(Field which) {
        if (onWrite) onWrite(which);
    }
    void selectByKeys(std::optional<WindowID> id);
};

} // namespace varandel::overview
