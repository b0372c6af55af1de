// Stands in while a library layer has no source file of its own.
namespace {
[[maybe_unused]] const int emptyLayer = 0;
}
