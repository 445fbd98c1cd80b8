#pragma once

namespace valmora::rpc_server::adapters {

// Holds each of descriptors 0, 1 and 2 that the process was started without
// with /dev/null, opened so that using it still fails with EBADF as on the
// closed descriptor: standard input write-only, the outputs read-only.
// Otherwise the first file or socket opened (libcurl's configuration, its
// sockets) takes the free number, and answers would go into a connection, or
// a read would take bytes from one. Called first, before anything is opened;
// a /dev/null that cannot be opened leaves the descriptor closed.
void hold_closed_standard_streams() noexcept;

}  // namespace valmora::rpc_server::adapters
