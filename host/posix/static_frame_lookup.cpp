// host/posix/static_frame_lookup.cpp: how a throw finds its frames in the
// static programs. A visit ended by a hang-up or a limit throws, once. A
// static link's start-up files hand the whole .eh_frame to libgcc
// (__register_frame_info), and libgcc sorts every entry of a table so handed
// to it at the first throw: some 9 million instructions, three times what the
// rest of a visit with a spin costs. The static links carry .eh_frame_hdr
// (-Wl,--eh-frame-hdr), the sorted table the linker writes, and send the
// start-up files' calls here (-Wl,--wrap): nothing is registered, and libgcc
// looks a frame up in that table, as it does in a dynamic program.
extern "C" {
void __wrap___register_frame_info(const void*, void*) {}
// Called at exit for the table the start-up files registered: none was.
void* __wrap___deregister_frame_info(const void*) { return nullptr; }
}
