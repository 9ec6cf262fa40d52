// Host tool of the build: reads the opening lines, checks every move with the
// relay's own rules, merges the lines into one tree and writes the module image
// kt770.bin (tag, format 1, the tree, $FF up to 16,384 bytes) that the machine's
// program takes its book moves from.
// Usage: book_builder <openings.txt> <kt770.bin>
#include "board.h"
#include "machine_interface.h"
#include "rules.h"

#include <cstdio>
#include <cstring>

constexpr int MODULE_HEADER_BYTES = 5; // tag "KT77" and the format number
constexpr uint8_t MODULE_FORMAT = 1;
constexpr int NODE_BYTES = 5; // from, to, weight, size low, size high
constexpr uint8_t LIST_END = 0xFF;
constexpr int MAX_WEIGHT = 255;
// Every book move takes at least its node and its empty reply list.
constexpr int BOOK_MAX_NODES = MODULE_IMAGE_BYTES / (NODE_BYTES + 1);
constexpr int LINE_BYTES = 1024;

// One move of the tree; node 0 is the start position, whose replies are the root list.
struct book_node {
    uint8_t from;     // 0..63
    uint8_t to;       // 0..63
    int lines;        // lines through this move
    int ended_by;     // text line number of the line that ends here, 0 none
    int first_child;  // -1 none
    int last_child;   // -1 none
    int next_sibling; // -1 none
};

static book_node nodes[BOOK_MAX_NODES];
static int node_count;
static uint8_t module_image[MODULE_IMAGE_BYTES];
static const char* text_path;

// Empties the tree down to the start position's node.
static void reset_tree()
{
    nodes[0] = {0, 0, 0, 0, -1, -1, -1};
    node_count = 1;
}

// Returns the child of the node for the move, appending it when it is new
// (first appearance keeps its place); returns -1 when the tree is full.
static int child_for(int parent, const relay_move& move)
{
    for (int child = nodes[parent].first_child; child >= 0; child = nodes[child].next_sibling) {
        if (nodes[child].from == move.from && nodes[child].to == move.to) {
            return child;
        }
    }
    if (node_count == BOOK_MAX_NODES) {
        return -1;
    }
    int child = node_count++;
    nodes[child] = {move.from, move.to, 0, 0, -1, -1, -1};
    if (nodes[parent].last_child < 0) {
        nodes[parent].first_child = child;
    } else {
        nodes[nodes[parent].last_child].next_sibling = child;
    }
    nodes[parent].last_child = child;
    return child;
}

// Checks one text line move by move from the start position and merges it into
// the tree; returns 0 after printing the reason when the line is refused.
static int add_line(char* text, int line_number)
{
    char* comment = std::strchr(text, '#');
    if (comment != nullptr) {
        *comment = '\0';
    }
    relay_board board;
    set_start_position(&board);
    int node = 0;
    int ply = 0;
    for (char* word = std::strtok(text, " \t\r\n"); word != nullptr;
         word = std::strtok(nullptr, " \t\r\n")) {
        ply++;
        relay_move move;
        if (!find_move(&board, word, &move)) {
            std::fprintf(stderr, "%s:%d: move %d \"%s\" is not a legal move here\n", text_path,
                         line_number, ply, word);
            return 0;
        }
        if (move.promo != 0) {
            // The module's node records carry no promotion piece.
            std::fprintf(stderr, "%s:%d: move %d \"%s\" is a promotion; the book holds none\n",
                         text_path, line_number, ply, word);
            return 0;
        }
        node = child_for(node, move);
        if (node < 0) {
            std::fprintf(stderr,
                         "%s:%d: the book does not fit in the module (more than %d moves)\n",
                         text_path, line_number, BOOK_MAX_NODES - 1);
            return 0;
        }
        nodes[node].lines++;
        make_move(&board, &move);
    }
    if (ply == 0) {
        return 1;
    }
    if (nodes[node].ended_by != 0) {
        std::fprintf(stderr, "%s:%d: repeats line %d\n", text_path, line_number,
                     nodes[node].ended_by);
        return 0;
    }
    nodes[node].ended_by = line_number;
    return 1;
}

// Reads every line of the text into the tree; returns 0 when a line is refused.
static int read_lines(FILE* text)
{
    char line[LINE_BYTES];
    int line_number = 0;
    while (std::fgets(line, sizeof line, text) != nullptr) {
        line_number++;
        size_t length = std::strlen(line);
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            // A full buffer without the line's end: too long, unless the file ends here.
            int next = std::fgetc(text);
            if (next != EOF) {
                std::fprintf(stderr, "%s:%d: line longer than %d characters\n", text_path,
                             line_number, LINE_BYTES - 2);
                return 0;
            }
        }
        if (!add_line(line, line_number)) {
            return 0;
        }
    }
    if (std::ferror(text)) {
        std::fprintf(stderr, "%s: read error\n", text_path);
        return 0;
    }
    return 1;
}

// Returns the bytes of the node's record, its reply list and that list's end byte.
static int subtree_bytes(int node)
{
    int bytes = NODE_BYTES + 1;
    for (int child = nodes[node].first_child; child >= 0; child = nodes[child].next_sibling) {
        bytes += subtree_bytes(child);
    }
    return bytes;
}

// Writes the list of the node's replies at offset, each reply followed by its own
// list, and the list's end byte; returns the offset after it.
static int write_list(int node, int offset)
{
    for (int child = nodes[node].first_child; child >= 0; child = nodes[child].next_sibling) {
        int size = subtree_bytes(child);
        int weight = nodes[child].lines < MAX_WEIGHT ? nodes[child].lines : MAX_WEIGHT;
        module_image[offset + 0] = machine_square_of(nodes[child].from);
        module_image[offset + 1] = machine_square_of(nodes[child].to);
        module_image[offset + 2] = static_cast<uint8_t>(weight);
        module_image[offset + 3] = static_cast<uint8_t>(size & 0xFF);
        module_image[offset + 4] = static_cast<uint8_t>(size >> 8);
        write_list(child, offset + NODE_BYTES);
        offset += size;
    }
    module_image[offset] = LIST_END;
    return offset + 1;
}

// Lays the tree out in the module image; returns 0 when it does not fit.
static int build_image()
{
    // The root list: every first move's subtree and the list's end byte.
    int book_bytes = subtree_bytes(0) - NODE_BYTES;
    if (MODULE_HEADER_BYTES + book_bytes > static_cast<int>(MODULE_IMAGE_BYTES)) {
        std::fprintf(stderr, "%s: the book does not fit in the module (%d bytes of %d)\n",
                     text_path, MODULE_HEADER_BYTES + book_bytes,
                     static_cast<int>(MODULE_IMAGE_BYTES));
        return 0;
    }
    std::memset(module_image, 0xFF, sizeof module_image);
    std::memcpy(module_image, "KT77", 4);
    module_image[4] = MODULE_FORMAT;
    write_list(0, MODULE_HEADER_BYTES);
    return 1;
}

// Writes the module image to the file; returns 0 on a write error.
static int write_image(const char* path)
{
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "%s: cannot create\n", path);
        return 0;
    }
    size_t written = std::fwrite(module_image, 1, sizeof module_image, out);
    int closed = std::fclose(out);
    if (written != sizeof module_image || closed != 0) {
        std::fprintf(stderr, "%s: write error\n", path);
        return 0;
    }
    return 1;
}

// Builds the module from the text; on any failure no module is left behind.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: book_builder <openings.txt> <kt770.bin>\n");
        return 2;
    }
    text_path = argv[1];
    const char* module_path = argv[2];
    FILE* text = std::fopen(text_path, "r");
    if (text == nullptr) {
        std::fprintf(stderr, "%s: cannot open\n", text_path);
        std::remove(module_path);
        return 1;
    }
    reset_tree();
    int ok = read_lines(text);
    std::fclose(text);
    ok = ok && build_image() && write_image(module_path);
    if (!ok) {
        std::remove(module_path);
        return 1;
    }
    int lines = 0;
    for (int child = nodes[0].first_child; child >= 0; child = nodes[child].next_sibling) {
        lines += nodes[child].lines;
    }
    std::printf("book_builder: %d lines, %d book moves, %d of %d bytes\n", lines, node_count - 1,
                MODULE_HEADER_BYTES + subtree_bytes(0) - NODE_BYTES,
                static_cast<int>(MODULE_IMAGE_BYTES));
    return 0;
}
