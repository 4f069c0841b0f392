namespace { [[maybe_unused]] int placeholder_ = 0; }
