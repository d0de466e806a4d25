#include "Varandel/AppReports.h"

#include "BrevantCore/CrashReport.h"
#include "BrevantCore/LastRun.h"
#include "Varandel/AppDiagnostics.h"
#include "Varandel/Live.h"
#include "Varandel/X11/DesktopSetupReader.h"
#include "Varandel/X11/X11WindowSystem.h"
#include "VarandelCore/StripCoding.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

json::Value reportState(const WindowManager& manager, bool trusted) {
    json::Value state = json::Value::object();
    state["running"] = manager.running;
    state["trusted"] = trusted;
    json::Value strips = json::Value::array();
    for (const auto& [key, strip] : manager.strips) {
        json::Value entry = json::Value::object();
        entry["display"] = key.display;
        entry["space"] = key.space;
        entry["level"] = key.level;
        entry["strip"] = encode(strip);
        strips.push_back(std::move(entry));
    }
    state["strips"] = std::move(strips);
    return state;
}

void beginRunRecord() {
    brevant::LastRun::begin();
    brevant::CrashReport::installHandler();
}

void configureDiagnostics(const Live& live, const std::shared_ptr<host::Desktop>& desktop) {
    std::weak_ptr<WindowManager> manager = live.manager;
    std::weak_ptr<X11WindowSystem> system = live.system;
    std::weak_ptr<host::Desktop> weakDesktop = desktop;
    AppDiagnostics::configure([manager, system, weakDesktop](std::function<void(AppReportFacts)> done) {
        AppReportFacts facts;
        auto m = manager.lock();
        auto s = system.lock();
        facts.trusted = s && s->isTrusted();
        if (m) {
            facts.running = m->running;
            facts.settings = m->config.toJson();
            facts.state = reportState(*m, facts.trusted);
        }
        if (auto d = weakDesktop.lock()) facts.desktop = readDesktopSetup(*d);
        done(std::move(facts));
    });
}

} // namespace varandel
