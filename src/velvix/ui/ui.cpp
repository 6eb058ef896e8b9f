namespace velvix {}
