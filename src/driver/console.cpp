/*
 * Writes the fixed text blocks that frame the console report to the stream the caller passes, each
 * opening with ruleLine; a section title, unlike the welcome and closing banners, does not end
 * with it.
 */
#include "driver/console.h"

namespace velmora {

void printWelcome(std::ostream& console) {
    console << ruleLine << '\n'
            << "-------------------- WELCOME TO Velmora ------------------------\n"
            << ruleLine << '\n';
}

void printSection(std::ostream& console, const char* title) { console << ruleLine << '\n' << title << '\n'; }

void printClosing(std::ostream& console) {
    console << ruleLine << '\n'
            << "---- Velmora: translation start correction for prokaryotes -----\n"
            << "---------------- released under the MIT licence ----------------\n"
            << ruleLine << '\n';
}

}  // namespace velmora
