// How far the loading of a set has come, for a user interface that loads
// on another thread: which file scan is running (a file whose tail cannot be
// used is read by its frame headers, which for a long file takes a while),
// its bytes scanned and total, and a cancel that leaves that file out of the
// set. Written by the loading thread, read and cancelled from any thread:
// the numbers are atomic, the scanned file's path is kept under a lock. The
// optional callback runs on the loading thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CLoadProgress {
public:
    // Loading thread.
    void BeginScan(int64_t totalBytes, const std::string& path = {});
    void ScanAdvanced(int64_t bytesDone);
    void EndScan();
    // True when the running scan was cancelled.
    bool ScanCancelled() const;
    void FileOpened() { ++m_filesOpened; }

    // Any thread. Scans are numbered from 1; 0 means none has begun.
    uint64_t GetScanNumber() const { return m_scanNumber.load(); }
    bool IsScanning() const { return m_scanning.load(); }
    int64_t GetScanDone() const { return m_scanDone.load(); }
    int64_t GetScanTotal() const { return m_scanTotal.load(); }
    int64_t GetFilesOpened() const { return m_filesOpened.load(); }
    // The file of the latest scan ("" before any).
    std::string GetScanPath() const;
    // Cancels scan number (the one shown); a scan that has ended, or a later
    // one, goes on.
    void CancelScan(uint64_t number) { m_cancelled = number; }

    // Called on the loading thread after each step of a scan (at most one a
    // MiB of frames); set before loading starts.
    std::function<void(const CLoadProgress&)> onScanStep;

private:
    std::atomic<uint64_t> m_scanNumber{0};
    std::atomic<uint64_t> m_cancelled{0};
    std::atomic<bool> m_scanning{false};
    std::atomic<int64_t> m_scanDone{0};
    std::atomic<int64_t> m_scanTotal{0};
    std::atomic<int64_t> m_filesOpened{0};
    mutable std::mutex m_pathLock;
    std::string m_scanPath;
};
