#include "BvStatus.h"

#include "bvStrings.h"

BvStatus BvStatusError(const std::string& message)
{
    BvStatus status;
    status.isError = 1;
    bvString::str2wstr(status.message, 256, message.c_str());
    return status;
}

BvStatus BvStatusError(const std::wstring& message)
{
    BvStatus status;
    status.isError = 1;
    bvString::wstr2wstr(status.message, 256, message.c_str());
    return status;
}
