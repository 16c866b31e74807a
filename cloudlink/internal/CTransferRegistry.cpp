/*
 * Keeps the transfers by case id and takes each from the map, through a released list if it ends
 * by itself, to its teardown. Stopping waits for the transfer's threads, and those may be in
 * Released waiting for the shared lock, so transfers are moved out under the lock and stopped only
 * after it is let go. A generation number ties every callback to the start it belongs to.
 */
#include "cloudlink/internal/CTransferRegistry.h"

#include "cloudlink/internal/CWideText.h"

#include <utility>

namespace QEL::Cloud {

namespace {

std::string Cut(const wchar_t* text, std::size_t characters) {
    std::wstring wide = text != nullptr ? std::wstring(text) : std::wstring();
    // Cuts whole wide characters before the conversion, so no UTF-8 sequence is split. The result
    // can have more bytes than the limit: 19 characters of three bytes each give 57.
    if (wide.size() > characters) {
        wide.resize(characters);
    }
    return CWideText::ToUtf8(wide.c_str());
}

} // namespace

CTransferRequest CTransferRequest::Make(Kind kind, std::uint64_t doctorId, std::uint64_t caseId,
                                        const wchar_t* serial, const wchar_t* guid, std::uint32_t size,
                                        const wchar_t* path, QEL::Win32::HWND owner) {
    CTransferRequest request;
    request.kind = kind;
    request.doctorId = doctorId;
    request.caseId = caseId;
    request.serial = Cut(serial, 19);
    for (std::size_t i = 0; guid != nullptr && guid[i] != 0 && i < 36; ++i) {
        request.guid += static_cast<char>(static_cast<unsigned char>(guid[i] & 0xFF));
    }
    request.path = Cut(path, 259);
    request.size = size;
    request.owner = owner;
    // Host and port keep their defaults here; they must be filled in before the request reaches a
    // starter that connects by them.
    return request;
}

CTransferRegistry::CTransferRegistry(std::shared_ptr<CITransferStarter> starter, bool reapInBackground)
    : m_state(std::make_shared<CState>()), m_starter(std::move(starter)) {
    if (reapInBackground) {
        m_reaper = std::thread([this] { RunReaper(); });
    }
}

CTransferRegistry::~CTransferRegistry() {
    // Stops the transfers while the reaper still runs. The reaper leaves on closing without
    // emptying the released list, so the last Reap comes after the join and takes what is left.
    StopAll();
    if (m_reaper.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_state->lock);
            m_state->closing = true;
        }
        m_state->releasedChanged.notify_all();
        m_reaper.join();
    }
    Reap();
}

void CTransferRegistry::RunReaper() {
    std::unique_lock<std::mutex> guard(m_state->lock);
    for (;;) {
        m_state->releasedChanged.wait(guard,
                                      [this] { return m_state->closing || !m_state->released.empty(); });
        if (m_state->closing) {
            return;
        }
        std::vector<std::unique_ptr<CITransfer>> released;
        released.swap(m_state->released);
        // Unlocked for the teardown, so that callbacks and other calls can go on; releases
        // arriving meanwhile are found by the next wait, whose condition is tested before
        // sleeping.
        guard.unlock();
        for (auto& transfer : released) {
            transfer->Stop();
            transfer.reset();
        }
        guard.lock();
    }
}

int CTransferRegistry::Add(const CTransferRequest& request) {
    Reap();
    if (!m_starter) {
        return -1;
    }
    const std::uint64_t caseId = request.caseId;
    std::uint64_t generation = 0;
    {
        // The case is taken before the transfer starts (an empty entry), so a
        // second start finds it; the start itself runs outside the lock.
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (m_state->tasks.count(caseId) != 0) {
            return 0;
        }
        // Example: a case starts as generation 1, is stopped and starts again as 2. A late release
        // carrying 1 then finds 2 in the map and leaves the new transfer alone.
        generation = m_state->nextGeneration++;
        m_state->tasks[caseId] = CEntry{generation, nullptr};
    }
    std::weak_ptr<CState> state = m_state;
    std::unique_ptr<CITransfer> transfer =
        m_starter->Start(request, [state, caseId, generation] { Released(state, caseId, generation); });
    std::unique_ptr<CITransfer> orphan;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        const auto found = m_state->tasks.find(caseId);
        const bool ours = found != m_state->tasks.end() && found->second.generation == generation;
        if (!transfer) {
            // The entry may already belong to a newer start of the same case, so a failed start
            // removes only its own.
            if (ours) {
                m_state->tasks.erase(found);
            }
            return -1;
        }
        if (ours) {
            found->second.transfer = std::move(transfer);
            return 1;
        }
        // Released or stopped while it started.
        orphan = std::move(transfer);
    }
    // Nothing else refers to this transfer now, so it is stopped here, outside the lock. The
    // result is still 1, because the start itself succeeded.
    orphan->Stop();
    return 1;
}

void CTransferRegistry::Released(const std::weak_ptr<CState>& weak, std::uint64_t caseId,
                                 std::uint64_t generation) {
    const std::shared_ptr<CState> state = weak.lock();
    if (!state) {
        return;
    }
    std::lock_guard<std::mutex> guard(state->lock);
    const auto found = state->tasks.find(caseId);
    // A transfer that was cancelled, or started again since, is not this one.
    if (found == state->tasks.end() || found->second.generation != generation) {
        return;
    }
    // This may run on the transfer's own thread: only move it aside.
    if (found->second.transfer) {
        state->released.push_back(std::move(found->second.transfer));
        state->releasedChanged.notify_all();
    }
    // Erased even when the transfer is still null, which means Add is inside the starter; Add then
    // misses its entry and tears the transfer down itself.
    state->tasks.erase(found);
}

void CTransferRegistry::Reap() {
    std::vector<std::unique_ptr<CITransfer>> released;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        // The swap gives each waiting transfer to exactly one caller, even when the reaper and
        // another call arrive together.
        released.swap(m_state->released);
    }
    for (auto& transfer : released) {
        transfer->Stop();
        transfer.reset();
    }
}

void CTransferRegistry::Stop(std::uint64_t caseId) {
    Reap();
    std::unique_ptr<CITransfer> transfer;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        const auto found = m_state->tasks.find(caseId);
        if (found == m_state->tasks.end()) {
            return;
        }
        transfer = std::move(found->second.transfer);
        // With the entry gone before the stop, a release set off by stopping finds nothing and
        // cannot queue the transfer a second time. A null transfer is still starting and is left
        // to Add.
        m_state->tasks.erase(found);
    }
    if (transfer) {
        transfer->Stop();
    }
}

void CTransferRegistry::StopAll() {
    Reap();
    std::map<std::uint64_t, CEntry> tasks;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        tasks.swap(m_state->tasks);
    }
    for (auto& [caseId, entry] : tasks) {
        if (entry.transfer) {
            entry.transfer->Stop();
            entry.transfer.reset();
        }
    }
    // Takes transfers that were released between the first Reap and the swap, and so were no
    // longer in the map.
    Reap();
}

std::size_t CTransferRegistry::Count() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    // Includes cases whose transfer is still being started.
    return m_state->tasks.size();
}

} // namespace QEL::Cloud
