/*
 * Calls the stored procedure synchronously, so Run returns only after it does.
 */
#include "Common/CMWork.h"

int CMWork::Run()
{
    if (m_pThreadProc == nullptr)
        return -1;
    m_pThreadProc(m_pContext);
    return 0;
}
