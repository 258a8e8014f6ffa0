// The three user settings, shared by the whole program.
#pragma once

#include <atomic>

class GlobalParams {
public:
    bool autoRun() const { return m_autoRun.load(); }
    void setAutoRun(bool on) { m_autoRun.store(on); }
    bool minMe() const { return m_minMe.load(); }
    void setMinMe(bool on) { m_minMe.store(on); }
    // Read from the links' threads while the main thread may change it.
    bool disableSensor() const { return m_disableSensor.load(); }
    void setDisableSensor(bool on) { m_disableSensor.store(on); }

private:
    std::atomic<bool> m_autoRun{false};
    std::atomic<bool> m_minMe{false};
    std::atomic<bool> m_disableSensor{false};
};

namespace process {
// The one set the controller makes at start; null before that.
GlobalParams* globalParams();
void setGlobalParams(GlobalParams* params);
} // namespace process
