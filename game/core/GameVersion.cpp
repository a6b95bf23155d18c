// The game library; its Parts live in the folders beside this one.
namespace prismgun {
const char* GameName() { return "Prism Gun"; }
} // namespace prismgun
