#pragma once

#include "Host/Desktop/WindowCapture.h"
#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace varandel {

// A thumbnail of a window: pixels (0xAARRGGBB, rows top to bottom) and the size in points it is
// shown at.
struct PreviewImage {
    int pixelWidth = 0;
    int pixelHeight = 0;
    Size points;
    std::vector<std::uint32_t> pixels;
};

// The size of a thumbnail: the window's frame scaled down (never up) to fit the wanted size, in
// pixels at the screen's scale, each side at least one pixel.
struct PreviewSize {
    int pixelWidth = 1;
    int pixelHeight = 1;
    Size points;
    bool operator==(const PreviewSize&) const = default;
};
// None for an empty frame, a scale that is not a positive number, or sizes that are not numbers.
std::optional<PreviewSize> previewSize(Size frame, Size wanted, double scale);

// Scales a picture to the given size by averaging the source pixels each target pixel covers.
host::CapturedImage scaledImage(const host::CapturedImage& image, int width, int height);

// Thumbnails of other apps' windows for the Overview's cards. Captures run on a few background
// workers (at most `mostAtOnce` at a time) and every finished thumbnail is handed to the main
// thread as it arrives; a window that cannot be captured (unmapped, gone, empty) gets no call, and
// nothing says that a request as a whole is done. Nothing is cached.
class WindowPreviews {
  public:
    using Grab = std::function<std::optional<host::CapturedImage>(WindowID)>;
    using Each = std::function<void(WindowID, const PreviewImage&)>;
    using MainPoster = std::function<void(std::function<void()>)>;

    // `grab` takes one window's picture at its own size (the desktop's capture unless given);
    // `toMain` hands work to the main thread (the main queue unless given).
    explicit WindowPreviews(Grab grab, MainPoster toMain = {});
    static std::unique_ptr<WindowPreviews> onDesktop(std::shared_ptr<host::WindowCapture> capture);
    // Captures already running finish; their thumbnails and the queued captures are dropped.
    ~WindowPreviews();
    WindowPreviews(const WindowPreviews&) = delete;
    WindowPreviews& operator=(const WindowPreviews&) = delete;

    // Window id to wanted size in points; `scale` is pixels per point of the screen they are shown
    // on. Returns at once.
    void capture(const std::map<WindowID, Size>& windows, double scale, Each each);

    static constexpr int mostAtOnce = 4;

  private:
    struct Job {
        WindowID id = 0;
        Size wanted;
        double scale = 1;
        std::shared_ptr<Each> each;
    };
    void work();

    Grab grab_;
    MainPoster toMain_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::thread> workers_;
    int idle_ = 0;
    bool stopping_ = false;
};

} // namespace varandel
