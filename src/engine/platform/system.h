#pragma once
// What differs between the systems the engine runs on and lies outside SDL: one file per
// system (system_native.cpp, system_web.cpp), chosen by CMake.

namespace engine::system {

// False where the calling thread must never wait (a browser page).
bool CanBlock();

// Makes what was just written under the per-user folder survive the process: a browser page
// keeps that folder in IndexedDB and copies it there now; elsewhere the file system does it.
void PersistUserData();

// True where a hidden window means the application went to the background (a browser tab
// that is not shown); on a desktop a window is sent away by minimising it.
bool HiddenIsBackground();

}  // namespace engine::system
