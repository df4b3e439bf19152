/*
 * Hands fixed device settings to the host at start-up. EnableHighLoadingMode moves only the upload
 * time slice, between 12 and 3, and DisposeSystemInfo resets only the sleep timeout; frame rate
 * and upload settings stay as they are.
 */
#include "engine/SystemAdapter.h"

#include "host/Application.h"
#include "host/Screen.h"

namespace Engine {

void SystemAdapter::InitSystemInfo() {
    ++initCount_;
    Host::Application::SetTargetFrameRate(S_FRAMERATE_HIGH);
    Host::Application::SetAsyncUploadTimeSlice(S_ASYNCUPLOADTIMESLICE_NORMAL);
    Host::Application::SetAsyncUploadBufferSize(S_ASYNCUPLOADBUFFERSIZE_NORMAL);
    Host::Screen::SetSleepTimeout(Host::Screen::NeverSleep);
}

void SystemAdapter::EnableHighLoadingMode(bool enable) {
    Host::Application::SetAsyncUploadTimeSlice(enable ? S_ASYNCUPLOADTIMESLICE_HIGH : S_ASYNCUPLOADTIMESLICE_NORMAL);
}

void SystemAdapter::DisposeSystemInfo() { Host::Screen::SetSleepTimeout(Host::Screen::SystemSetting); }

}  // namespace Engine
