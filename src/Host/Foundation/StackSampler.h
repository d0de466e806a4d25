#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Samples one thread's call stack from another thread while the process keeps running: a signal
// asks the sampled thread to copy its own return addresses into a buffer prepared in advance and
// to carry on. The handler only unwinds and stores words; turning addresses into names happens on
// the asking thread afterwards.
//
// One thread at a time is sampled: the one that called prepare() last.
class StackSampler {
  public:
    static constexpr int maxFrames = 48;

    // Makes the calling thread the one to sample: installs the handler and loads the unwinder now,
    // so that nothing in the handler has to load or allocate. False when the handler can't be
    // installed.
    static bool prepare();

    // The prepared thread's addresses, innermost first: the interrupted instruction, then return
    // addresses, at most maxFrames. Empty when nothing is prepared, the signal can't be sent, the
    // thread doesn't answer within `timeout`, or it is the calling thread. One sample at a time.
    static std::vector<std::uintptr_t> sample(std::chrono::milliseconds timeout);

    // One frame as a line: "<image>  <symbol> + <distance>" when a symbol is found (one the loader
    // knows, else one of the image file's own symbol table),
    // "<image>  0x<offset in the image>" when only the image is, "?  0x<address>" otherwise.
    // A return address is looked up one byte back, inside its call; the distance is still
    // measured from the address itself.
    static std::string describe(std::uintptr_t address, bool isReturnAddress);
    // Lines for a whole sample: the first address as an instruction, the rest as return addresses.
    static std::vector<std::string> describe(const std::vector<std::uintptr_t>& addresses);
    // C++ names made readable; other names, and names the demangler refuses, stay as they are.
    static std::string demangle(const std::string& name);
};

} // namespace host
