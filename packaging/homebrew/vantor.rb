# Homebrew formula for vantor: both programs (with their manual pages and
# completions, which Homebrew links into its share folders) and the kit.
#
# The copy in a tap names the published source archive: the archive of a
# release tag, `git archive --prefix=vantor-VERSION/ vVERSION | gzip -n`, and its
# sha256. scripts/check-package checks that this file builds the tree's version.
# To try it from a clone, point url at such an archive (file:///...) and run
#   brew install --build-from-source --formula packaging/homebrew/vantor.rb
#   brew test vantor
class Vantor < Formula
  desc "Grocery list and line picker for the terminal, and the C++20 kit under them"
  homepage "https://vantor.invalid/"
  url "https://vantor.invalid/releases/vantor-0.1.0.tar.gz"
  # sha256 "…": the published archive's, set in the tap's copy
  license "MIT"

  depends_on "cmake" => :build
  depends_on "ninja" => :build
  depends_on "cmark-gfm"
  # The kit's CMake package and .pc files find utf8proc and cmark-gfm through it.
  depends_on "pkgconf"
  depends_on "utf8proc"

  def install
    # BUILD_TESTING=OFF: neither GoogleTest nor Google Benchmark is needed.
    system "cmake", "-S", ".", "-B", "build", "-G", "Ninja", "-DBUILD_TESTING=OFF",
           "-DVANTOR_BUILD_EXAMPLES=OFF", *std_cmake_args
    system "cmake", "--build", "build"
    system "cmake", "--install", "build"
  end

  test do
    assert_match "Usage:", shell_output("#{bin}/vantor --help")
    assert_match "Picks a line from standard input", shell_output("#{bin}/vantor-pick --help")
    # What the completion scripts ask the program.
    assert_match "--query", shell_output("#{bin}/vantor-pick __complete -")
    assert_predicate man1/"vantor-pick.1", :exist?

    # The kit from outside: a program of its own through find_package.
    (testpath/"CMakeLists.txt").write <<~CMAKE
      cmake_minimum_required(VERSION 3.25)
      project(kit_test LANGUAGES CXX)
      find_package(vantor #{version.major_minor} REQUIRED COMPONENTS style)
      add_executable(kit_test main.cpp)
      target_link_libraries(kit_test PRIVATE vantor::style)
    CMAKE
    (testpath/"main.cpp").write <<~CPP
      #include <cstdio>
      #include <vantor/colour/colour.hpp>
      #include <vantor/style/style.hpp>
      int main() {
        const vantor::style::Output output{.profile = vantor::colour::Profile::none};
        const auto box = vantor::style::Style().border(vantor::style::normalBorder());
        std::puts(box.render(output, "kit").c_str());
      }
    CPP
    system "cmake", "-S", ".", "-B", "build", *std_cmake_args
    system "cmake", "--build", "build"
    assert_equal "┌───┐\n│kit│\n└───┘\n", shell_output("./build/kit_test")
  end
end
