// An X display that never answers: listens on the display's socket, takes every connection and says nothing,
// so that a client's connect waits for the server's greeting for as long as this runs. Prints "connected" for
// each client, for a test that must know the client is waiting.
// Usage: silent_display <socket path>   (runs until it is ended)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: silent_display <socket path>\n");
    return 2;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof(address.sun_path)) {
    std::fprintf(stderr, "socket path too long\n");
    return 2;
  }
  std::strcpy(address.sun_path, argv[1]);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 16) != 0) {
    std::perror("silent_display");
    return 1;
  }
  std::printf("listening\n");
  std::fflush(stdout);
  std::vector<int> clients;  // held open, never read from or written to
  while (true) {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    clients.push_back(client);
    std::printf("connected\n");
    std::fflush(stdout);
  }
}
