#pragma once

#include <string>

typedef void* (*CM_THREAD_PROC)(void*);

// A named task for the thread pool: a procedure and the context it is called
// with. The work and its context belong to the module that starts it and must
// outlive the thread that runs it.
class CMWork
{
public:
    CMWork() = default;
    virtual ~CMWork() = default;

    int SetName(const std::string& strName) { m_strName = strName; return 0; }
    const std::string& GetName() const { return m_strName; }

    int SetThreadProc(CM_THREAD_PROC pProc) { m_pThreadProc = pProc; return 0; }
    CM_THREAD_PROC GetThreadProc() const { return m_pThreadProc; }

    int SetThreadContext(void* pContext) { m_pContext = pContext; return 0; }
    void* GetContext() const { return m_pContext; }

    // Calls the procedure with the context on the calling thread; -1 when no
    // procedure is set, else 0 (the procedure's own result is dropped).
    int Run();

private:
    CM_THREAD_PROC m_pThreadProc = nullptr;
    void* m_pContext = nullptr;
    std::string m_strName;
};
