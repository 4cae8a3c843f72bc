#include "WorkDecrypt.h"

void KR_DecryptFile(const std::string& InputPath, const std::string& OutputPath)
{
    (void)InputPath;
    (void)OutputPath;
}

void KR_CompressDecryptFile(const std::string& InputPath, const std::string& OutputPath)
{
    (void)InputPath;
    (void)OutputPath;
}
