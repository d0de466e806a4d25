/*
 * Gathers what a diagnostics report says about the running app, and starts the run record and
 * crash handler. The gatherer reads the simple facts at once, then waits for two answers that
 * share one Pending object: the refreshed accessibility settings and the window manager's state
 * dump. Whichever arrives last hands the facts on.
 */
#include "Varandel/AppReports.h"

#include "BrevantCore/CrashReport.h"
#include "BrevantCore/LastRun.h"
#include "Varandel/AppDiagnostics.h"
#include "Varandel/Live.h"
#include "Varandel/Overlays/Overlays.h"
#include "Varandel/X11/DesktopSetupReader.h"
#include "Varandel/X11/X11Input.h"
#include "Varandel/X11/X11WindowSystem.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

void beginRunRecord() {
    brevant::LastRun::begin();
    brevant::CrashReport::installHandler();
}

void configureDiagnostics(const Live& live, const std::shared_ptr<host::Desktop>& desktop,
                          ReportAppearance appearance) {
    // The gatherer outlives this call, so it holds weak pointers and keeps none of these parts
    // alive. A part that is gone, or an input or overlay of another type, leaves its facts at
    // their defaults.
    std::weak_ptr<WindowManager> manager = live.manager;
    std::weak_ptr<X11WindowSystem> system = live.system;
    std::weak_ptr<X11Input> input = std::dynamic_pointer_cast<X11Input>(live.input);
    std::weak_ptr<Overlays> overlays = std::dynamic_pointer_cast<Overlays>(live.overlays);
    std::weak_ptr<host::Desktop> weakDesktop = desktop;
    auto refresh = appearance.refresh;
    AppDiagnostics::configure([=](std::function<void(AppReportFacts)> done) {
        // Two answers come in, in either order: the window manager's dump (within its time limit)
        // and the accessibility settings read again; the report goes on with the second.
        struct Pending {
            AppReportFacts facts;
            // Each source must answer exactly once: a missing answer holds the report back, a
            // repeated one ends it early. The count is a plain int, so both answers belong on one
            // thread.
            int waiting = 2;
            std::function<void(AppReportFacts)> done;
        };
        auto pending = std::make_shared<Pending>();
        pending->done = std::move(done);
        auto arrived = [pending] {
            if (--pending->waiting == 0) pending->done(std::move(pending->facts));
        };
        AppReportFacts& facts = pending->facts;
        auto s = system.lock();
        facts.trusted = s && s->isTrusted();
        if (auto d = weakDesktop.lock()) facts.desktop = readDesktopSetup(*d);
        auto m = manager.lock();
        if (m) {
            facts.running = m->running;
            facts.settings = m->config.toJson();
        }
        // Comes after the simple facts are filled in, since refresh may call back at once. That
        // only takes the count from 2 to 1, and the dump still has to arrive.
        if (refresh)
            refresh(arrived);
        else
            arrived();
        // Without a manager no dump will come, so its answer is counted here and the state stays
        // an empty object.
        if (!m) {
            arrived();
            return;
        }
        m->debugState(false, [pending, arrived, input, overlays](StateDictionary state) {
            auto heard = input.lock();
            state.insert_or_assign("swipe", StateValue(heard && heard->swipeAvailable()));
            json::Value dump = toJson(state);
            // One line per strip bar made, by the first characters of its display's identifier.
            json::Value bars = json::Value::object();
            if (auto o = overlays.lock())
                for (const auto& [display, line] : o->indicator().report())
                    bars[display] = line;
            dump["timeline"] = std::move(bars);
            // Must be stored before arrived(), which may move the facts out.
            pending->facts.state = std::move(dump);
            arrived();
        });
    });
    brevant::Diagnostics::configureAccessibility(appearance.settings);
}

} // namespace varandel
