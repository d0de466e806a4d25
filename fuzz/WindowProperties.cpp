// Properties other clients set on their own windows, read by our window-server role: any type,
// any format and any length can arrive. The first byte picks the type and format the bytes claim.
// The same bytes are also read as a client message sent to the window server, as a sync request.
#include "FuzzCheck.h"
#include "Host/Desktop/PropertyDecoders.h"
#include "Host/Desktop/SyncPoint.h"
#include "Json/Json.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

bool finiteSize(const std::optional<host::Size>& size) {
    return !size || (std::isfinite(size->width) && std::isfinite(size->height) && size->width >= 0 &&
                     size->height >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr xcb_atom_t types[] = {
        XCB_ATOM_NONE,   XCB_ATOM_STRING,        XCB_ATOM_CARDINAL, XCB_ATOM_ATOM,
        XCB_ATOM_WINDOW, XCB_ATOM_WM_SIZE_HINTS, XCB_ATOM_WM_HINTS, 300};
    static constexpr std::uint8_t formats[] = {8, 16, 32, 0};
    const std::uint8_t pick = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const host::PropertyBytes property{types[pick & 7], formats[(pick >> 3) & 3], bytes};
    // A second property for the readers that take two (the title's two names, the two struts):
    // the same bytes seen from their middle.
    const host::PropertyBytes other{types[(pick >> 5) & 7], 32, bytes.substr(bytes.size() / 2)};

    fuzzcheck::noThrow("window properties", [&] {
        const auto items = host::propertyItems32(property);
        FUZZ_CHECK(items.size() <= bytes.size() / 4, "more items than bytes");
        FUZZ_CHECK(json::isValidUtf8(host::decodePropertyText(property)), "text that is not UTF-8");
        FUZZ_CHECK(json::isValidUtf8(host::decodeTitle(property, other)), "a title that is not UTF-8");
        FUZZ_CHECK(json::isValidUtf8(host::decodeTitle(other, property)), "a title that is not UTF-8");
        const auto [instance, cls] = host::decodeClass(property);
        FUZZ_CHECK(json::isValidUtf8(instance) && json::isValidUtf8(cls), "a class that is not UTF-8");
        if (auto pid = host::decodePid(property)) FUZZ_CHECK(*pid > 0, "a process id that is not positive");
        const auto hints = host::decodeSizeHints(property);
        FUZZ_CHECK(finiteSize(hints.minimum) && finiteSize(hints.maximum), "a size hint that is not a size");
        host::decodeHints(property);
        for (const auto& strut : {host::decodeStrut(property, other, 1920, 1080),
                                  host::decodeStrut(other, property, 1920, 1080)}) {
            if (!strut) continue;
            for (double v : {strut->left, strut->right, strut->top, strut->bottom, strut->leftStartY,
                             strut->leftEndY, strut->rightStartY, strut->rightEndY, strut->topStartX,
                             strut->topEndX, strut->bottomStartX, strut->bottomEndX})
                FUZZ_CHECK(std::isfinite(v), "a strut that is not finite");
        }
        FUZZ_CHECK(host::decodeAtoms(property).size() == items.size(), "atoms and items differ");
        host::decodeTransientFor(property);

        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        std::memcpy(&message, bytes.data(), std::min(bytes.size(), sizeof message));
        constexpr xcb_atom_t sync = 300;
        if (auto request = host::syncRequestOf(message, sync))
            FUZZ_CHECK(message.type == sync && message.format == 32 && request->answerTo != XCB_WINDOW_NONE,
                       "a sync request from another message or naming no window");
    });
    return 0;
}
