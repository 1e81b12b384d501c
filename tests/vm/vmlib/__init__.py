"""System tests on a real Linux kernel under QEMU."""
