// The web front's settings: section "WebFront" of VELMOSRV.INI in the
// application directory, the file whose other sections the agents read.
//
//   [WebFront]
//   Address=127.0.0.1      ; the IPv4 address to listen on
//   Port=8080              ; 0 takes any free port (velmosrv prints the one it got)
//   Agents=2               ; how many agents the pool runs
//   AgentProgram=velmo     ; a name without a path lives beside velmosrv
//   FirstPipe=1            ; agents use the pipe numbers from here on
//   Threads=4              ; HTTP threads
//   RequestTimeout=30      ; seconds an agent may take to answer
//   SessionTimeout=1200    ; seconds a session may stay idle
//   MaxSessions=10000      ; sessions the pool holds at most; more get 503
//   SessionsPerAddress=100 ; sessions one client address may hold; more get 503
//   ClientTimeout=30       ; seconds an idle browser connection is kept
//   ArrivalTimeout=60      ; seconds a request may take to arrive whole, from
//                          ; the moment its connection is ready for it
//   ConnectionsPerAddress=64 ; connections one client address may hold open
//   StartTimeout=10        ; seconds a starting agent may take to open its pipe
//   Certificate=           ; PEM files; with both set, the front speaks HTTPS
//   Key=
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/webfront/agent_pool.h"

struct FrontSettings {
  std::string applicationDirectory;  // real path
  std::string address = "127.0.0.1";
  uint16_t port = 8080;
  unsigned threads = 4;
  std::chrono::seconds clientTimeout{30};
  std::chrono::seconds arrivalTimeout{60};
  unsigned connectionsPerAddress = 64;
  std::string certificateFile;
  std::string keyFile;
  PoolSettings pool;
};

// Reads the settings for an application directory; programDirectory is where
// velmosrv lives. False with a message when a value is unusable.
bool LoadFrontSettings(const std::string &applicationDirectory, const std::string &programDirectory,
                       FrontSettings &settings, std::string &error);
