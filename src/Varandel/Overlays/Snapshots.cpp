/*
 * Renders sample pictures of the overlays from the current configuration and strips, writes them
 * as PNG files, and holds the naming and layout rules they rely on. debugSnapshot works in stages
 * that need more and more: the edge tabs need only a renderer, the pictures after them also need
 * the engine and a strip with windows, and the timeline and Overview pictures need the real
 * children as well. Each picture goes through writePicture, so a failed one is dropped without
 * stopping the rest. glassReport shares the helpers that shorten display names into labels.
 */
#include "Varandel/Overlays/Snapshots.h"

#include "Host/Foundation/Files.h"
#include "Varandel/Overlays/FocusOverlay.h"
#include "Varandel/Overlays/Overlays.h"
#include "Varandel/Overlays/OverviewChild.h"
#include "Varandel/Overlays/StripBarChildren.h"
#include "Varandel/Practice.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <system_error>

namespace varandel {

namespace snapshots {

std::string timelineStem(TimelineLook look, bool expanded) {
    return "timeline-" + std::string(toString(look)) + (expanded ? "-expanded" : "");
}

BorderStyle focusBorderStyle(const Config& config) {
    // The values follow BorderStyle's field order: color, line width, radius. The width is fixed
    // here, while color and radius come from the configuration.
    return {config.borderColor, 3, config.borderRadius.value_or(kDefaultBorderRadius)};
}

std::string searchQuery(const std::string& appName) {
    // Three characters, not bytes: a name cut inside a character would be no text to search for.
    std::size_t end = 0;
    // Each round takes one lead byte and then the UTF-8 continuation bytes behind it, those of the
    // form 10xxxxxx. A name of bytes C3 89 followed by "dit" yields C3 89 "di": three characters
    // in four bytes. A shorter name is returned whole, and an empty one gives an empty query.
    for (int taken = 0; taken < 3 && end < appName.size(); ++taken) {
        ++end;
        while (end < appName.size() && (static_cast<unsigned char>(appName[end]) & 0xC0) == 0x80)
            ++end;
    }
    return appName.substr(0, end);
}

MenuBarSheet menuBarSheet(Size icon) {
    const double w = icon.width, h = icon.height;
    // One column holds the icon at 4× and at 2×, which makes 6 widths, plus 24 for the gaps. For
    // an icon 22 wide the step is 156: the large copy covers 10 to 98, the small one 106 to 150,
    // and the next column starts at 166.
    const double step = 6 * w + 24;
    MenuBarSheet sheet;
    // The width has room for four columns, so a longer menuBarVariants needs this factor raised
    // with it. For a 22 × 16 icon the sheet is 644 × 176, with rows 88 high.
    sheet.size = {4 * step + 20, 2 * (4 * h + 24)};
    const double rowHeight = sheet.size.height / 2;
    for (int row = 0; row < 2; ++row) {
        const double bottom = row * rowHeight;
        sheet.rows[static_cast<std::size_t>(row)] = {{0, bottom, sheet.size.width, rowHeight}, row == 1};
        for (int j = 0; j < static_cast<int>(menuBarVariants.size()); ++j) {
            const double x = j * step + 10;
            MenuBarSheet::Placed placed;
            placed.variant = j;
            placed.row = row;
            placed.large = {x, bottom + 12, 4 * w, 4 * h};
            // Subtracting h, half the small copy's height, centres it in the row: with h = 16 and
            // a row 88 high it spans 28 to 60 around the middle at 44.
            placed.small = {x + 4 * w + 8, bottom + rowHeight / 2 - h, 2 * w, 2 * h};
            sheet.icons.push_back(placed);
        }
    }
    return sheet;
}

std::map<std::string, std::string> displayLabels(const std::vector<std::string>& displays) {
    std::map<std::string, int> shared;
    for (const auto& display : displays)
        ++shared[display.substr(0, 8)];
    std::map<std::string, std::string> labels;
    for (const auto& display : displays) {
        const std::string shortened = display.substr(0, 8);
        // The short form is used only when a single entry in the list has it. "aaaaaaaa-1" and
        // "aaaaaaaa-2" both keep their full names, while "bbbbbbbb-1" becomes "bbbbbbbb". A
        // display listed twice counts twice and so keeps its full name too.
        labels[display] = shared[shortened] > 1 ? display : shortened;
    }
    return labels;
}

std::map<std::string, double> glassEntries(const std::vector<GlassReading>& readings) {
    std::map<std::string, std::vector<std::string>> byPrefix;
    for (const auto& reading : readings)
        byPrefix[reading.prefix].push_back(reading.display);
    std::map<std::string, std::map<std::string, std::string>> labels;
    // Labels are worked out per prefix from the whole list of readings, including those without a
    // highlight, so a display's label does not depend on which highlights happen to be present.
    for (const auto& [prefix, displays] : byPrefix)
        labels[prefix] = displayLabels(displays);
    std::map<std::string, double> entries;
    for (const auto& reading : readings)
        if (reading.highlight)
            entries[reading.prefix + labels[reading.prefix][reading.display]] = *reading.highlight;
    return entries;
}

std::optional<std::filesystem::path> writePicture(const std::filesystem::path& folder, std::string_view stem,
                                                  const Picture& picture) {
    if (!picture || picture->empty()) return std::nullopt;
    auto file = folder / (std::string(stem) + ".png");
    // The images are for anyone the user shows them to, unlike the app's private files.
    if (!host::writeFileAtomically(file, *picture, 0644)) return std::nullopt;
    return file;
}

} // namespace snapshots

namespace {

// The sample strip: the first shown strip that has windows, with its display.
struct Sample {
    StripKey key;
    // Points into the manager's strips map, so a Sample must not outlive the manager or the
    // removal of that strip.
    const Strip* strip = nullptr;
    Display display;
};

std::optional<Sample> sampleStrip(const WindowManager& manager) {
    for (const auto& key : manager.activeKeys()) {
        auto it = manager.strips.find(key);
        // Keys that have no strip yet, or an empty one, are passed over; the first strip with
        // windows decides the result.
        if (it == manager.strips.end() || it->second.isEmpty()) continue;
        auto display = manager.display(key.display);
        if (!display) return std::nullopt;
        return Sample{key, &it->second, *display};
    }
    return std::nullopt;
}

int mostWindows(const std::vector<stripbar::StripBarModel::Tile>& tiles) {
    // Starting at 1 gives the expanded bar a row even when there are no tiles.
    int most = 1;
    for (const auto& tile : tiles)
        most = std::max(most, static_cast<int>(tile.windows.size()));
    return most;
}

} // namespace

std::vector<std::filesystem::path> Overlays::debugSnapshot(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> written;
    auto write = [&](std::string_view stem, const snapshots::Picture& picture) {
        if (auto file = snapshots::writePicture(folder, stem, picture)) written.push_back(*file);
    };
    std::error_code ignored;
    // An existing folder is no error here. A folder that could not be made shows up later, when
    // each write into it fails and its file is left out of the result.
    std::filesystem::create_directories(folder, ignored);
    SnapshotRenderer* renderer = snapshotRenderer.get();
    // Without a renderer nothing can be drawn: every image is skipped.
    if (!renderer) return written;

    // Drawn before the engine is looked up, because these pictures need nothing from it.
    for (const auto& [name, picture] : renderer->edgeTabs())
        write(name, picture);

    // Held until the function returns, since the configuration reference and the sample's strip
    // pointer below both lead into the manager.
    auto m = manager.lock();
    if (!m) return written;
    auto sample = sampleStrip(*m);
    if (!sample) return written;
    const Config& config = m->config;
    const bool labels = config.timelineLabels != TimelineLabels::off;
    // The same width limit that reservedHeight uses: a visible width of 1920 leaves 1840 for the
    // bar.
    const double maxWidth = sample->display.visible.width() - 80;

    // The timeline images need the drawn strip bar's tiles (icons and titles); a stand-in has none.
    if (auto* child = dynamic_cast<StripIndicatorChild*>(&indicator())) {
        // Taken once and shared by the bars below, so the timeline pictures differ in look and
        // state but not in content.
        const auto tiles = child->overlay().tiles(*sample->strip, sample->display);
        const int columns = static_cast<int>(tiles.size());
        auto bar = [&](TimelineLook look, bool expanded) {
            auto model = std::make_shared<stripbar::StripBarModel>();
            // A collapsed bar has one row; an expanded one has as many as its fullest tile. Tiles
            // with 1, 3 and 2 windows give 3 rows.
            const int rows = expanded ? mostWindows(tiles) : 1;
            model->setMetrics(
                stripbar::StripBarModel::metrics(columns, rows, expanded, labels, look, maxWidth));
            model->setLabels(labels);
            model->setExpanded(expanded);
            model->setTiles(tiles);
            return model;
        };
        for (TimelineLook look : {TimelineLook::classic, TimelineLook::glass})
            for (bool expanded : {false, true})
                write(snapshots::timelineStem(look, expanded),
                      renderer->stripBar(*bar(look, expanded), false));

        auto keys = bar(config.timelineLook, true);
        keys->setTakesKeys(true);
        std::optional<WindowID> selected;
        // The first window of the second tile is preferred. If that tile is missing or has no
        // windows, the first tile's first window is used, and failing that nothing is selected.
        if (tiles.size() >= 2 && !tiles[1].windows.empty())
            selected = tiles[1].windows.front().id;
        else if (!tiles.empty() && !tiles[0].windows.empty())
            selected = tiles[0].windows.front().id;
        keys->setSelected(selected);
        write("timeline-keys", renderer->stripBar(*keys, true));
    }

    write("focus-border", renderer->focusBorder(snapshots::focusBorderStyle(config)));

    const auto levels = m->levels(sample->key);
    // The Overview is drawn only if at least one level has a strip with windows; a level without
    // an entry in the map counts as empty.
    const bool levelWithWindows = std::any_of(levels.begin(), levels.end(), [&](const StripKey& level) {
        auto it = m->strips.find(level);
        return it != m->strips.end() && !it->second.isEmpty();
    });
    if (auto* child = dynamic_cast<OverviewChild*>(&overview()); child && levelWithWindows) {
        overview::OverviewModel model;
        model.still = true;
        model.selected = sample->strip->focusedWindow();
        child->controller().build(sample->key.place(), sample->display, model);
        const Size size{sample->display.frame.width(), sample->display.frame.height()};
        write("overview", renderer->overview(model, size, false));
        if (!model.cards.empty()) {
            // Comes after the plain picture because it searches the same model. The query is taken
            // from a card that is present, which is why an empty card list skips this picture.
            model.search(snapshots::searchQuery(model.cards.front().app));
            write("overview-search", renderer->overview(model, size, true));
        }
    }

    write("welcome", renderer->welcome());

    Practice practice;
    // Taking the front relies on the focus item having at least one action.
    practice.tried(Practice::actions(Practice::Item::focus).front());
    practice.tried(Action::wider);
    write("welcome-checklist", renderer->checklist(practice));

    write("coffee-button-dark", renderer->coffeeButton(true));
    write("coffee-button-light", renderer->coffeeButton(false));
    write("menu-bar-icons", renderer->menuBarIcons());
    return written;
}

std::map<std::string, double> Overlays::glassReport() {
    std::vector<snapshots::GlassReading> readings;
    // The frosted surface drawn here is no system glass material: no panel holds its highlight, so
    // every reading comes back empty and the report is empty whatever panels exist.
    if (auto* child = dynamic_cast<StripIndicatorChild*>(&indicator())) {
        // The trailing space in each prefix is the separator, because glassEntries joins prefix
        // and label directly.
        for (const auto& display : child->overlay().barDisplays())
            readings.push_back({"timeline ", display, std::nullopt});
        for (const auto& display : child->overlay().minimapDisplays())
            readings.push_back({"minimap ", display, std::nullopt});
    }
    return snapshots::glassEntries(readings);
}

} // namespace varandel
