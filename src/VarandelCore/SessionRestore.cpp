#include "VarandelCore/SessionRestore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "VarandelCore/SessionFile.h"
#include "Json/Json.h"

namespace varandel::SessionRestore {
namespace {

// Text as compared by matching: the bytes themselves when they are valid UTF-8, else a repaired
// copy kept alive here, so a title with a stray byte still equals its saved (already repaired) form.
class CleanText {
  public:
    std::string_view operator()(const std::string& text) {
        if (json::isValidUtf8(text)) return text;
        repaired_.push_back(json::sanitizeUtf8(text));
        return repaired_.back();
    }

  private:
    std::deque<std::string> repaired_; // a deque never moves what it already holds
};

struct MatchKey {
    std::string_view bundleID;
    std::string_view title;
    std::uint32_t id = 0;
    bool operator==(const MatchKey&) const = default;
};

struct MatchKeyHash {
    std::size_t operator()(const MatchKey& k) const noexcept {
        std::size_t h = std::hash<std::string_view>{}(k.bundleID);
        h = h * 1000003u ^ std::hash<std::string_view>{}(k.title);
        h = h * 1000003u ^ std::hash<std::uint32_t>{}(k.id);
        return h;
    }
};

// The saved windows sharing one key, in session order. Used entries never come free again, so a
// cursor that only moves forward finds the earliest free one without rescanning.
struct Candidates {
    std::vector<int> saved;
    std::size_t next = 0;
};

using Index = std::unordered_map<MatchKey, Candidates, MatchKeyHash>;

std::optional<int> takeFirstFree(Index& index, const MatchKey& key, std::vector<char>& used) {
    auto it = index.find(key);
    if (it == index.end()) return std::nullopt;
    Candidates& c = it->second;
    while (c.next < c.saved.size() && used[c.saved[c.next]])
        ++c.next;
    if (c.next == c.saved.size()) return std::nullopt;
    int found = c.saved[c.next++];
    used[found] = 1;
    return found;
}

bool pointsIntoSession(const SavedRef& ref, const SavedSession& session) {
    if (ref.strip < 0 || ref.strip >= static_cast<int>(session.strips.size())) return false;
    const auto& columns = session.strips[ref.strip].columns;
    if (ref.column < 0 || ref.column >= static_cast<int>(columns.size())) return false;
    return ref.row >= 0 && ref.row < static_cast<int>(columns[ref.column].windows.size());
}

std::optional<int> dominant(std::span<const WindowID> windows, const SessionMatches& matches,
                            const SavedSession* session) {
    std::map<int, int> counts;
    for (WindowID w : windows) {
        auto it = matches.find(w);
        if (it == matches.end()) continue;
        const SavedRef& ref = it->second;
        if (ref.strip < 0) continue;
        if (session && !pointsIntoSession(ref, *session)) continue;
        ++counts[ref.strip];
    }
    std::optional<int> best;
    int bestCount = 0;
    for (const auto& [strip, count] : counts) {
        if (count > bestCount) { // ascending keys: the lowest index wins a tie
            best = strip;
            bestCount = count;
        }
    }
    return best;
}

double restoredWeight(const std::vector<double>& weights, int row) {
    if (row >= static_cast<int>(weights.size())) return 1.0;
    double w = weights[row];
    return std::isfinite(w) && w > 0 ? w : 1.0;
}

double restoredWidth(double saved, double live) {
    if (std::isfinite(saved)) return std::clamp(saved, kMinColumnWidth, kMaxColumnWidth);
    return std::isfinite(live) ? live : SessionFile::fallbackWidth;
}

} // namespace

SessionMatches match(std::span<const LiveWindow> live, const SavedSession& session) {
    CleanText clean;

    // Every saved window in strip, column, row order, indexed once by each pass's key.
    std::vector<SavedRef> refs;
    Index byNumber, byTitle, byApp;
    for (int s = 0; s < static_cast<int>(session.strips.size()); ++s) {
        const auto& columns = session.strips[s].columns;
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const auto& windows = columns[c].windows;
            for (int r = 0; r < static_cast<int>(windows.size()); ++r) {
                const SavedWindow& w = windows[r];
                int index = static_cast<int>(refs.size());
                refs.push_back({s, c, r});
                std::string_view bundle = clean(w.bundleID);
                std::string_view title = clean(w.title);
                byNumber[{bundle, {}, w.id}].saved.push_back(index);
                // An empty live title never matches by title, so empty saved titles need no entry.
                if (!title.empty()) byTitle[{bundle, title, 0}].saved.push_back(index);
                byApp[{bundle, {}, 0}].saved.push_back(index);
            }
        }
    }

    std::vector<std::string_view> liveBundle, liveTitle;
    liveBundle.reserve(live.size());
    liveTitle.reserve(live.size());
    for (const LiveWindow& w : live) {
        liveBundle.push_back(clean(w.bundleID));
        liveTitle.push_back(clean(w.title));
    }

    std::vector<char> used(refs.size(), 0);
    SessionMatches result;
    // Each pass over the live windows in the given order; all of one pass before the next, so a
    // window that kept its number claims its slot before another window of its app can take it.
    auto run = [&](Index& index, auto keyOf) {
        for (std::size_t i = 0; i < live.size(); ++i) {
            if (result.contains(live[i].id)) continue;
            std::optional<MatchKey> key = keyOf(i);
            if (!key) continue;
            if (auto found = takeFirstFree(index, *key, used)) result.emplace(live[i].id, refs[*found]);
        }
    };
    run(byNumber, [&](std::size_t i) { return std::optional<MatchKey>({liveBundle[i], {}, live[i].id}); });
    run(byTitle, [&](std::size_t i) -> std::optional<MatchKey> {
        if (liveTitle[i].empty()) return std::nullopt;
        return MatchKey{liveBundle[i], liveTitle[i], 0};
    });
    run(byApp, [&](std::size_t i) { return std::optional<MatchKey>({liveBundle[i], {}, 0}); });
    return result;
}

std::optional<int> dominantStrip(std::span<const WindowID> windows, const SessionMatches& matches) {
    return dominant(windows, matches, nullptr);
}

std::optional<int> dominantStrip(std::span<const WindowID> windows, const SessionMatches& matches,
                                 const SavedSession& session) {
    return dominant(windows, matches, &session);
}

Strip rebuild(const Strip& strip, const SessionMatches& matches, const SavedSession& session) {
    const std::vector<WindowID> windows = strip.windows();
    std::optional<int> d = dominant(windows, matches, &session);
    if (!d) return strip;
    const SavedStrip& saved = session.strips[*d];

    std::optional<WindowID> focusedWindow;
    if (const Column* column = strip.focusedColumn(); column && !column->windows.empty())
        focusedWindow = column->activeWindow();

    // The live width of each window's column, first hit as locate() would find it.
    std::unordered_map<WindowID, double> liveWidth;
    for (const Column& column : strip.columns)
        for (WindowID w : column.windows)
            liveWidth.emplace(w, column.width);
    auto liveWidthOf = [&](WindowID w) {
        auto it = liveWidth.find(w);
        return it == liveWidth.end() ? SessionFile::fallbackWidth : it->second;
    };

    // Saved column index to (saved row, window), in the order the live strip lists them.
    std::map<int, std::vector<std::pair<int, WindowID>>> buckets;
    std::vector<WindowID> rest;
    for (WindowID w : windows) {
        auto it = matches.find(w);
        if (it != matches.end() && it->second.strip == *d && pointsIntoSession(it->second, session))
            buckets[it->second.column].emplace_back(it->second.row, w);
        else
            rest.push_back(w);
    }

    Strip result;
    for (auto& [columnIndex, bucket] : buckets) {
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const SavedColumn& savedColumn = saved.columns[columnIndex];
        Column column;
        for (const auto& [row, w] : bucket) {
            column.windows.push_back(w);
            column.weights.push_back(restoredWeight(savedColumn.weights, row));
        }
        column.width = restoredWidth(savedColumn.width, liveWidthOf(bucket.front().second));
        column.tabbed = savedColumn.tabbed;
        result.columns.push_back(std::move(column));
    }
    for (WindowID w : rest) {
        Column column;
        column.windows = {w};
        column.weights = {1.0};
        column.width = liveWidthOf(w);
        result.columns.push_back(std::move(column));
    }

    if (focusedWindow) {
        if (auto at = result.locate(*focusedWindow)) {
            result.focused = at->column;
            result.columns[at->column].active = at->row;
        }
    }
    return result;
}

} // namespace varandel::SessionRestore
