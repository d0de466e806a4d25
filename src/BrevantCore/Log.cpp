#include "BrevantCore/Log.h"

#include "BrevantCore/AppIdentity.h"

namespace brevant {

Log::Log(std::string category) : Log(std::move(category), host::LogSink::shared()) {}

Log::Log(std::string category, host::LogSink& sink)
    : subsystem_(subsystem()), category_(std::move(category)), sink_(&sink) {}

std::string Log::subsystem() {
    return AppIdentity::current().bundleID;
}

const Log& Log::lifecycle() {
    static const Log channel("lifecycle");
    return channel;
}

void Log::emit(host::LogLevel level, const std::string& message) const {
    // The sink tests the level again: a level that is off writes nothing.
    sink_->write(level, subsystem_, category_, message);
}

} // namespace brevant
