// What every fuzz target shares: a private folder for the files the readers are handed, and
// a fresh program state before each input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk::fuzz {

// The process's own folder for input files; made at the first call, removed at exit.
const std::string& WorkDir();

// Writes DATA as the file NAME in WorkDir() and returns its path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);

// Writes the file and returns its path; for the fixed files a target puts beside its input.
std::string WriteText(const std::string& name, const std::string& text);

// Program state as at start-up.
void ResetState();

// Program state as at start-up for one input, and given back when the input is done: what
// the input made is freed within its own run, so the leak check sees only true leaks.
struct FreshState {
  FreshState() { ResetState(); }
  ~FreshState() { ResetState(); }
  FreshState(const FreshState&) = delete;
  FreshState& operator=(const FreshState&) = delete;
};

}  // namespace vesk::fuzz

namespace vesk {
struct DriveInfo;
}  // namespace vesk

namespace vesk::fuzz {

// What the program does with a loaded set: its lists and value texts, the choice lists of
// the edit dialog, the motor speed, the speed clamp and the printout.
void UseLoadedSet(const DriveInfo& info);

// Saves the set in memory (with the drive information INFO) as a parameter-set file and loads
// that file again.
void SaveAndLoadSet(DriveInfo& info);

}  // namespace vesk::fuzz
