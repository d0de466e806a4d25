/*
 * Takes pictures of windows on worker threads, shrinks them and delivers them through the
 * main-thread poster. capture queues one job per window and adds workers as needed; each worker
 * loops in work, where it grabs the window, fits it with previewSize, averages it down with
 * scaledImage and posts the result. mutex_ guards the queue, the idle count and the stop flag,
 * while grabbing and scaling run outside it. A job that fails at some step is dropped, so the
 * receiver may hear about fewer windows than it asked for.
 */
#include "Varandel/X11/WindowPreviews.h"

#include "Host/Foundation/Queues.h"

#include <algorithm>
#include <cmath>

namespace varandel {

namespace {
// No screen shows a thumbnail wider than this; larger numbers are cut rather than overflow.
constexpr double largestSide = 16384;

int pixels(double v) {
    return static_cast<int>(std::clamp(std::trunc(v), 1.0, largestSide));
}
} // namespace

std::optional<PreviewSize> previewSize(Size frame, Size wanted, double scale) {
    if (!std::isfinite(scale) || !(scale > 0)) return std::nullopt;
    if (!std::isfinite(frame.width) || !std::isfinite(frame.height) || !(frame.width > 0) ||
        !(frame.height > 0))
        return std::nullopt;
    if (!std::isfinite(wanted.width) || !std::isfinite(wanted.height)) return std::nullopt;
    // The smaller ratio keeps the proportions, and the 1.0 stops enlargement before scale is
    // applied. A 1600 by 900 frame wanted at 400 by 300 with scale 2 takes the factor 0.25, giving
    // 800 by 450 pixels.
    const double factor = std::min({wanted.width / frame.width, wanted.height / frame.height, 1.0});
    PreviewSize size;
    size.pixelWidth = pixels(frame.width * factor * scale);
    size.pixelHeight = pixels(frame.height * factor * scale);
    // The points are worked back from the truncated pixels, so size and picture agree exactly: 800
    // by 450 pixels at scale 2 are 400 by 225 points.
    size.points = Size{size.pixelWidth / scale, size.pixelHeight / scale};
    return size;
}

host::CapturedImage scaledImage(const host::CapturedImage& image, int width, int height) {
    host::CapturedImage out;
    if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < size_t(image.width) * size_t(image.height))
        return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    for (int ty = 0; ty < height; ++ty) {
        // Each target pixel averages a block of source pixels, and when shrinking the blocks meet
        // without gap or overlap: 5 rows into 2 give rows 0-1 and 2-4. When enlarging, the lower
        // bound of one row makes source rows repeat instead of leaving an empty block and a
        // division by zero. The product is taken in 64 bits because it can exceed int.
        const int y0 = static_cast<int>(std::int64_t(ty) * image.height / height);
        const int y1 = std::max(y0 + 1, static_cast<int>(std::int64_t(ty + 1) * image.height / height));
        for (int tx = 0; tx < width; ++tx) {
            const int x0 = static_cast<int>(std::int64_t(tx) * image.width / width);
            const int x1 = std::max(x0 + 1, static_cast<int>(std::int64_t(tx + 1) * image.width / width));
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (8 * c)) & 0xffu;
                }
            const std::uint64_t n = std::uint64_t(y1 - y0) * std::uint64_t(x1 - x0);
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
            out.pixels[size_t(ty) * size_t(width) + size_t(tx)] = p;
        }
    }
    return out;
}

WindowPreviews::WindowPreviews(Grab grab, MainPoster toMain)
    : grab_(std::move(grab)), toMain_(std::move(toMain)) {
    if (!toMain_)
        toMain_ = [](std::function<void()> work) { host::MainQueue::shared().async(std::move(work)); };
}

std::unique_ptr<WindowPreviews> WindowPreviews::onDesktop(std::shared_ptr<host::WindowCapture> capture) {
    if (!capture) return nullptr;
    // The function holds a share of the capture object, which therefore lives at least as long as
    // the previews that use it.
    return std::make_unique<WindowPreviews>(
        [capture](WindowID id) { return capture->capture(static_cast<xcb_window_t>(id)); });
}

WindowPreviews::~WindowPreviews() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Waiting jobs are discarded, but a grab already under way is finished first, because join
        // waits for it. Clearing alive_ silences pictures that were posted and not yet delivered.
        jobs_.clear();
        *alive_ = false;
    }
    wake_.notify_all();
    // Joined without the lock, since a waiting worker needs the mutex to wake up and see
    // stopping_. The members may only go once the workers are done with them.
    for (auto& t : workers_)
        t.join();
}

void WindowPreviews::capture(const std::map<WindowID, Size>& windows, double scale, Each each) {
    if (windows.empty() || !each || !std::isfinite(scale) || !(scale > 0)) return;
    auto shared = std::make_shared<Each>(std::move(each));
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, wanted] : windows)
            jobs_.push_back(Job{id, wanted, scale, shared});
        // Workers are made as the queue needs them, never more than the bound.
        const int needed = std::min<int>(mostAtOnce, static_cast<int>(jobs_.size())) - idle_;
        for (int i = 0; i < needed && static_cast<int>(workers_.size()) < mostAtOnce; ++i)
            workers_.emplace_back([this] { work(); });
    }
    wake_.notify_all();
}

void WindowPreviews::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            // The condition is tested before sleeping and after each wake-up, so neither a
            // notification sent while the worker was busy nor a spurious one does harm.
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::optional<host::CapturedImage> picture = grab_ ? grab_(job.id) : std::nullopt;
        if (!picture) continue;
        const auto size =
            previewSize(Size{double(picture->width), double(picture->height)}, job.wanted, job.scale);
        if (!size) continue;
        host::CapturedImage scaled = scaledImage(*picture, size->pixelWidth, size->pixelHeight);
        if (scaled.pixels.empty()) continue;
        PreviewImage image{size->pixelWidth, size->pixelHeight, size->points, std::move(scaled.pixels)};
        // The posted work may run after this object is gone, so it refers only to the flag and its
        // own copies, not to this. Its share of the callback keeps that alive until the last
        // picture is delivered.
        std::weak_ptr<std::atomic<bool>> alive = alive_;
        toMain_([alive, each = job.each, id = job.id, image = std::move(image)] {
            if (auto a = alive.lock(); a && *a) (*each)(id, image);
        });
    }
}

} // namespace varandel
