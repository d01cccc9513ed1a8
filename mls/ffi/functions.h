#pragma once
// The 21 bridge functions by id. An asynchronous function prepares on the calling thread
// (decodes, resolves its handle, checks the length) and returns a job that runs on the worker
// pool; a synchronous one runs to its reply on the calling thread. Faults are exceptions here;
// the call entries turn them into panic replies.

#include <cstdint>
#include <memory>
#include <string_view>

#include "mls/ffi/handle_pool.h"
#include "mls/ffi/wire.h"

namespace tarn::mls::ffi {

// Request buffers: length 0 stands for this placeholder, which owns no memory.
uint8_t* bufferPlaceholder();
void freeBlock(uint8_t* ptr, int32_t length) noexcept;

// One request: its bytes and their buffer, which is freed when decoding ends or, on a fault,
// when the request is destroyed.
class Request {
 public:
  // Throws WireFault for a data length that is negative, beyond the capacity or without memory.
  Request(uint8_t* buffer, int32_t capacity, int32_t dataLength, HandlePool& pool);
  ~Request() { releaseBuffer(); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  HandleLease handle();
  uint32_t u32() { return reader_.u32(); }
  Bytes bytes() { return reader_.bytes(); }
  std::vector<uint32_t> u32List() { return reader_.u32List(); }
  std::vector<Bytes> bytesList() { return reader_.bytesList(); }
  // End check, then the buffer is released.
  void finish();
  HandlePool& pool() { return pool_; }

 private:
  void releaseBuffer() noexcept;

  uint8_t* buffer_;
  int32_t capacity_;
  WireReader reader_;
  HandlePool& pool_;
};

class CallJob {
 public:
  virtual ~CallJob() = default;
  // Runs the operation and encodes its success or error reply.
  virtual WireWriter execute() = 0;
};

using AsyncPrepare = std::unique_ptr<CallJob> (*)(Request&);
using SyncRun = WireWriter (*)(Request&);

struct FunctionEntry {
  int32_t id;
  std::string_view name;
  AsyncPrepare prepare;  // set for asynchronous ids
  SyncRun run;           // set for synchronous ids
  bool takesHandle;      // its request starts with a device handle
};

// Null for an id outside 1..21.
const FunctionEntry* findFunction(int32_t id);

// For a call refused before decoding (an id of the other entry): gives back the handle reference
// the request carries, as a decoded call would, then frees the buffer.
void refuseRequest(const FunctionEntry* fn, uint8_t* buffer, int32_t capacity, int32_t dataLength,
                   HandlePool& pool) noexcept;

// Code 3 and the text; "<function>: <message>".
WireWriter panicReply(std::string_view function, std::string_view message);

}  // namespace tarn::mls::ffi
