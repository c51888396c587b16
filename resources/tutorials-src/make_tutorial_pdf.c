/* One A4 page from a text source: "# " a heading, "## " a section, any other line a paragraph. */
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <stdio.h>
#include <string.h>

/* Draws text wrapped between the side margins with its top at y, and returns the y just below it,
   so calls chain down the page. Sizes are in points: 595 less two margins of 56 leaves 483. */
static double put(cairo_t* cr, const char* text, const char* font, double y)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_width(layout, (595 - 2 * 56) * PANGO_SCALE);
    /* Breaks inside a word when the word alone is wider than the line. */
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text, -1);
    cairo_move_to(cr, 56, y);
    pango_cairo_show_layout(cr, layout);
    int w, h;
    pango_layout_get_pixel_size(layout, &w, &h);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return y + h;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s source.txt out.pdf\n", argv[0]);
        return 2;
    }
    FILE* in = fopen(argv[1], "r");
    if (!in) return perror(argv[1]), 1;
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], 595, 842);
    /* A fixed creation date keeps the time of the run out of the file. */
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00");
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    char line[4096];
    double y = 64;
    /* Blank lines add no space; the gaps come from the sums below. A heading at 64 that is 32 high
       puts the next text at 106, or at 124 for a section. */
    while (fgets(line, sizeof line, in)) {
        line[strcspn(line, "\n")] = 0;
        if (!line[0]) continue;
        if (!strncmp(line, "## ", 3))
            y = put(cr, line + 3, "Noto Sans CJK SC Bold 15", y + 18) + 6;
        else if (!strncmp(line, "# ", 2))
            y = put(cr, line + 2, "Noto Sans CJK SC Bold 22", y) + 10;
        else
            y = put(cr, line, "Noto Sans CJK SC 11", y) + 6;
    }
    fclose(in);
    cairo_destroy(cr);
    /* Finishing writes out the rest of the PDF, so the status is read afterwards to catch write
       errors too. */
    cairo_surface_finish(surface);
    int status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
