#include "AfcService.h"

#include "ServiceConnection.h"

namespace devicesim {

void AfcService::serve(ServiceConnection &connection)
{
    connection.close();
}

} // namespace devicesim
