#include "WorkEncrypt.h"

void KR_EncryptFile(const std::string& InputPath, const std::string& OutputPath)
{
    (void)InputPath;
    (void)OutputPath;
}

void KR_CompressEncryptFile(const std::string& InputPath, const std::string& OutputPath)
{
    (void)InputPath;
    (void)OutputPath;
}
