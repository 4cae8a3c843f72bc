#include "WorkSfx.h"

void KR_EncryptFileSfx(const std::string& InputPath, const std::string& OutputPath)
{
    (void)InputPath;
    (void)OutputPath;
}

void KR_CompressEncryptFileSfx(const std::string& InputPath, const std::string& OutputPath)
{
    (void)InputPath;
    (void)OutputPath;
}
