#pragma once
// The exported C interface of tarn_mls. Every entry is callable from any thread, never throws
// and never lets a fault cross it. App looks the entries up by name at run time.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TARN_MLS_EXPORT __attribute__((visibility("default")))
#else
#define TARN_MLS_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The stamp of the whole bridge interface; App compares it before any other call.
#define TARN_MLS_INTERFACE_HASH 102898661

// Reply of a synchronous call: library-owned bytes of exactly `len`, returned with mls_reply_free.
typedef struct MlsSyncReply {
  uint8_t* ptr;
  int32_t len;
} MlsSyncReply;

TARN_MLS_EXPORT void mls_call_async(int32_t func_id, int64_t reply_port, uint8_t* buf, int32_t capacity,
                                    int32_t data_len);
TARN_MLS_EXPORT MlsSyncReply mls_call_sync(int32_t func_id, uint8_t* buf, int32_t capacity, int32_t data_len);
TARN_MLS_EXPORT int32_t mls_interface_hash(void);
TARN_MLS_EXPORT void mls_device_retain(uintptr_t handle);
TARN_MLS_EXPORT void mls_device_release(uintptr_t handle);
TARN_MLS_EXPORT void mls_deliver_callback_output(int32_t call_id, uint8_t* buf, int32_t capacity, int32_t data_len);
TARN_MLS_EXPORT uint8_t* mls_buffer_new(int32_t len);
TARN_MLS_EXPORT uint8_t* mls_buffer_resize(uint8_t* ptr, int32_t old_len, int32_t new_len);
TARN_MLS_EXPORT void mls_buffer_free(uint8_t* ptr, int32_t len);
TARN_MLS_EXPORT void mls_reply_free(uint8_t* ptr, int32_t len);

// Host runtime interface (see mls/ffi/host_api.h for the message object and init data).
struct MlsHostMessage;
typedef bool (*MlsPostFn)(int64_t port, struct MlsHostMessage* message);
TARN_MLS_EXPORT void mls_register_reply_poster(MlsPostFn post);
TARN_MLS_EXPORT intptr_t mls_init_host_api(void* init_data);
typedef void (*MlsShutdownHook)(void*);
TARN_MLS_EXPORT MlsShutdownHook mls_create_shutdown_hook(void);

#ifdef __cplusplus
}
#endif
