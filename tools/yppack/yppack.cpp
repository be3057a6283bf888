// Temporary literal-only packer so that the build can embed payloads; being replaced by the
// optimal packer.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "pack") return 2;
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::uint8_t> out = {'Y', 'P', 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < data.size(); i += 8) {
    out.push_back(0);
    for (std::size_t j = 0; j < 8; ++j) out.push_back(i + j < data.size() ? data[i + j] : 0);
  }
  const std::size_t n = data.size(), s = out.size() - 8;
  for (int k = 0; k < 3; ++k) {
    out[2 + k] = static_cast<std::uint8_t>(n >> (8 * k));
    out[5 + k] = static_cast<std::uint8_t>(s >> (8 * k));
  }
  std::ofstream(argv[3], std::ios::binary).write(reinterpret_cast<char*>(out.data()), out.size());
}
