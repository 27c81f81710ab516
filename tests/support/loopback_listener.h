// A TCP listener on 127.0.0.1 that tells whether anything connected to it.
#pragma once

#include <stdint.h>

class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  bool Listening() const { return port_ != 0; }
  uint16_t Port() const { return port_; }
  // True when a connection is waiting to be accepted.
  bool ConnectionArrived();

 private:
  intptr_t socket_ = -1;
  uint16_t port_ = 0;
};
