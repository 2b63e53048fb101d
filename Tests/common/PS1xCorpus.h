/*
 * Holds two constant tables of small pixel shader sources as text, each with the outcome expected
 * of it; there is no code to run here, only data for tests to walk. The first table pairs a source
 * with the translator's verdict and, for a rejection, the line it must report. The second holds
 * sources that translate but fail later, when recorded in the GL, so an entry that cannot bind
 * belongs there and not among the accepted ones of the first. Both share one record type, and
 * being inline constants they can be included by several test sources and still have a single
 * definition.
 */
#ifndef VESK_PS1X_CORPUS_H
#define VESK_PS1X_CORPUS_H

// PS 1.1-1.4 programs with the verdict the translator's grammar gives them: every
// instruction, modifier, mask and register kind of the grammar, in the versions
// that have them and in those that do not. Shared by the translation tests (no GL)
// and the ATI fragment shader tests (every accepted program binds without error).

namespace VeskTest {

// An aggregate without a constructor, so the braces in the tables fill the members by position:
// name, verdict, line, text. Reordering the members or inserting one means touching the entries of
// both tables, and a swap of two members of the same type, such as the two strings, would still
// compile. Both pointers refer to string literals, which live as long as the program, so a copy of
// a record is cheap and there is nothing to free.
struct PS1xProgram
{
    // Label that tells one entry from another. The prefix p11 to p14 repeats the version the
    // source asks for, but the ps line inside the source is what the translator reads, so change
    // both together. A name such as p11_1_4_mask is a 1.1 program using a form that belongs to
    // 1.4, here the mask in "mov r0.rg, v0", and is rejected for it. The entries under "no
    // program" and those of the second table carry no prefix.
    const char* name;
    bool accepted;
    int errorLine;  ///< for a rejected program: the line the translator reports
    const char* source;
};

inline const PS1xProgram ps1xCorpus[] = {
    // ---- version 1.4: accepted ------------------------------------------------
    {"p14_every_texture_register", true, 0,
     "ps.1.4\n"
     "texld r0, t0\ntexld r1, t1\ntexld r2, t2\ntexld r3, t3\ntexld r4, t4\ntexld r5, t5\n"
     "add r0, r0, r1\nadd r0, r0, r2\nadd r0, r0, r3\nadd r0, r0, r4\nadd r0, r0, r5\n"},
    {"p14_texcrd_masks_and_swizzles", true, 0,
     "ps.1.4\n"
     "texcrd r0.rgb, t0.xyz\n"
     "texcrd r1.xyz, t1_dz.xyz\n"
     "texcrd r2.rg, t2_dw.xyw\n"
     "texcrd r3.xy, t3_dz\n"
     "texcrd r4, t4_dw\n"
     "texcrd r5, t5.rgb\n"
     "add r0.rgb, r0, r1\nadd r0.rgb, r0, r2\nmad r0.rgb, r3, r4, r5\n"},
    {"p14_texld_swizzles", true, 0,
     "ps.1.4\n"
     "texld r0, t0_db.rgb\n"
     "texld r1, t1_da.rga\n"
     "texld r2, t2_db\n"
     "texld r3, t3_da\n"
     "texld r4, t4.xyw\n"
     "texcrd r5, t5.rga\n"
     "mul r0, r0, r1\nmad r0, r2, r3, r0\nmad r0, r4, r5, r0\n"},
    {"p14_arithmetic_instructions", true, 0,
     "ps.1.4\n"
     "def c0, 0.5, 0.25, 1.0, -1.0\n"
     "def c7, 0, 0, 0, 0\n"
     "texld r0, t0\n"
     "add r1, r0, c0\n"
     "sub r2, r0, c1\n"
     "mul r3, r0, c2\n"
     "mad r4, r0, c2, c3\n"
     "lrp r5, c3, r0, r1\n"
     "phase\n"
     "cmp r1, r1, r2, r3\n"
     "cnd r2, r3, r4, r5\n"
     "dp3 r3, r0, r1\n"
     "dp4 r4, r2, r3\n"
     "mov r0, r4\n"
     "mul r0, r0, v0\n"},
    {"p14_every_constant_and_colour", true, 0,
     "ps.1.4\n"
     "mov r0, c0\nadd r0, r0, c1\nadd r0, r0, c2\nadd r0, r0, c3\nadd r0, r0, c4\nadd r0, r0, c5\n"
     "add r0, r0, c6\nadd r0, r0, c7\n"
     "phase\n"
     "mul r0, r0, v0\nadd r0.rgb, r0, v1\n"},
    // (both phases of a program without second-phase texture instructions are one
    // pass of the GL, at most eight instructions)
    {"p14_destination_masks", true, 0,
     "ps.1.4\n"
     "mov r0.r, c0\nmov r0.g, c0\nmov r0.b, c0\nmov r0.a, c0\n"
     "mov r1.rg, c0\nmov r1.rb, c0\nmov r1.ra, c0\n"},
    {"p14_destination_masks_2", true, 0,
     "ps.1.4\n"
     "mov r1.gb, c0\nmov r1.ga, c0\nmov r1.ba, c0\nmov r2.rgb, c0\n"
     "phase\n"
     "mov r2.rga, c0\nmov r2.rba, c0\nmov r2.gba, c0\nmov r2.rgba, c0\n"},
    {"p14_destination_masks_xyzw", true, 0,
     "ps.1.4\n"
     "mov r0.x, c0\nmov r0.y, c0\nmov r0.z, c0\nmov r0.w, c0\n"
     "mov r1.xy, c0\nmov r1.xz, c0\nmov r1.xw, c0\n"},
    {"p14_destination_masks_xyzw_2", true, 0,
     "ps.1.4\n"
     "mov r1.yz, c0\nmov r1.yw, c0\nmov r1.zw, c0\nmov r2.xyz, c0\n"
     "phase\n"
     "mov r2.xyw, c0\nmov r2.xzw, c0\nmov r2.yzw, c0\nmov r2.xyzw, c0\n"},
    {"p14_source_modifiers_and_replicates", true, 0,
     "ps.1.4\n"
     "texld r0, t0\n"
     "mov r1, -r0\n"
     "mov r1, 1-r0\n"
     "mov r1, 1 - r0\n"
     "mov r1, r0_bias\n"
     "mov r1, r0_bx2\n"
     "mov r1, r0_x2\n"
     "mov r1, -r0_bx2.r\n"
     "phase\n"
     "mov r1, r0.g\n"
     "mov r1, r0.b\n"
     "mov r1, r0.a\n"
     "mov r1, r0.x\n"
     "mov r1, r0.y\n"
     "mov r1, r0.z\n"
     "mov r1, r0.w\n"
     "mov r0, 1-r1_bias.a\n"},
    {"p14_destination_modifiers", true, 0,
     "ps.1.4\n"
     "mov_x2 r0, c0\nmov_x4 r0, c0\nmov_x8 r0, c0\nmov_d2 r0, c0\n"
     "mov_d4 r0, c0\nmov_d8 r0, c0\nmov_sat r0, c0\nmov_x2_sat r0, c0\n"
     "phase\n"
     "add_d4_sat r0.rgb, r0, c1\n"
     "mad_x4 r0.a, r0, c1, c2\n"},
    {"p14_co_issue", true, 0,
     "ps.1.4\n"
     "texld r0, t0\n"
     "mul r1.rgb, r0, c0\n"
     "+add r1.a, r0, c1\n"
     "+ mov r2.a, r0\n"},
    {"p14_two_phase_bump", true, 0,
     "ps.1.4\n"
     "def c0, 0.1, 0.1, 0, 0\n"
     "texld r0, t0\n"
     "texcrd r1.rgb, t1\n"
     "mad r1.rgb, r0_bx2, c0, r1\n"
     "phase\n"
     "texld r2, r1\n"
     "texld r3, t3\n"
     "mul r0, r2, r3\n"},
    {"p14_comments_and_layout", true, 0,
     "; a header comment\r\n"
     "ps.1.4 // the version\r\n"
     "\r\n"
     "# a hash comment\r\n"
     "\tdef c0,1,-0.5,2.5e-1,+.75\r\n"
     "  texld r0 , t0\r\n"
     "\tmul\tr0 ,r0, c0 ; the last line has no line break"},
    {"p14_texture_phase_then_dependent_read", true, 0,
     "ps.1.4\ntexcrd r0.rgb, t0\nphase\ntexld r1, r0\nmov r0, r1\n"},
    {"p14_phase_only", true, 0,
     "ps.1.4\nphase\ntexld r0, t0\nmov r0, r0\n"},

    // ---- version 1.4: rejected ------------------------------------------------
    {"p14_texkill", false, 3, "ps.1.4\ntexld r0, t0\ntexkill r0\nmov r0, r0\n"},
    {"p14_texdepth", false, 4, "ps.1.4\ntexld r0, t0\nphase\ntexdepth r5\nmov r0, r0\n"},
    {"p14_bem", false, 3, "ps.1.4\ntexld r1, t1\nbem r0.rg, r1, c0\n"},
    {"p14_1x_texture_instruction", false, 2, "ps.1.4\ntex t0\nmov r0, t0\n"},
    {"p14_texture_register_in_alu", false, 3, "ps.1.4\ntexld r0, t0\nmul r0, r0, t0\n"},
    {"p14_register_past_r5", false, 2, "ps.1.4\nmov r6, c0\n"},
    {"p14_constant_past_c7", false, 2, "ps.1.4\nmov r0, c8\n"},
    {"p14_two_phase_markers", false, 4, "ps.1.4\ntexld r0, t0\nphase\nphase\nmov r0, r0\n"},
    {"p14_def_after_texture", false, 3, "ps.1.4\ntexld r0, t0\ndef c0, 1, 1, 1, 1\nmov r0, r0\n"},
    {"p14_def_three_values", false, 2, "ps.1.4\ndef c0, 1, 1, 1\nmov r0, c0\n"},
    {"p14_mov_two_sources", false, 2, "ps.1.4\nmov r0, c0, c1\n"},
    {"p14_mad_two_sources", false, 2, "ps.1.4\nmad r0, c0, c1\n"},
    {"p14_texture_mask_on_alu_source", false, 2, "ps.1.4\nmov r0, c0.rgb\n"},
    {"p14_unknown_instruction", false, 3, "ps.1.4\nmov r0, c0\nfrc r0, c0\n"},
    {"p14_text_after_program", false, 3, "ps.1.4\nmov r0, c0\nend\n"},
    {"p14_texld_from_colour", false, 2, "ps.1.4\ntexld r0, v0\n"},
    {"p14_missing_comma", false, 2, "ps.1.4\nadd r0, c0 c1\n"},
    {"p14_control_character", false, 3, "ps.1.4\nmov r0, c0\n\x01mov r1, c1\n"},
    {"p14_high_bit_byte", false, 2, "ps.1.4\nmov r0, \xc3\xa9\n"},
    {"p14_blank_lines_before_error", false, 6, "ps.1.4\n\n\nmov r0, c0\n\nmov r0, c9\n"},

    // ---- versions 1.1 to 1.3: accepted ------------------------------------------
    {"p11_texture_and_arithmetic", true, 0,
     "ps.1.1\n"
     "def c0, 1, 0.5, 0.25, 1\n"
     "tex t0\ntex t1\ntexcoord t2\ntex t3\n"
     "mul r0, t0, v0\n"
     "mad r1.rgb, t1, c0, v1\n"
     "lrp r0, t3, r0, r1\n"
     "add r0.rgb, r0, t2\n"
     "+sub r0.a, r0, c1\n"},
    {"p11_every_arithmetic_instruction", true, 0,
     "ps.1.1\n"
     "tex t0\ntex t1\n"
     "dp3 r1, t0_bx2, t1_bx2\n"
     "dp4 r1, t0, t1\n"
     "cmp r0, t0, t1, c0\n"
     "cnd r0, r0.a, t0, t1\n"
     "sub_sat r0, r0, 1-t1\n"
     "mul_x2 r0, r0, -c1\n"
     "add_d2 r0.rgb, r0, t0_bias\n"
     "mov_x4 r0.a, r1.b\n"},
    {"p11_texreg2ar", true, 0, "ps.1.1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1\n"},
    {"p11_texreg2gb", true, 0, "ps.1.1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1\n"},
    {"p11_texm3x2", true, 0, "ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2\n"},
    {"p11_texm3x3", true, 0,
     "ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmul r0, t3, t0\n"},
    {"p11_result_in_r1", true, 0, "ps.1.1\ntex t0\nmov r0, t0\nmov r1, c0\n"},
    {"p12_texdp3", true, 0, "ps.1.2\ntex t0\ntexdp3 t1, t0\nmov r0, t1\n"},
    {"p13_texdp3tex", true, 0, "ps.1.3\ntex t0\ntexdp3tex t1, t0\nmul r0, t1, t0\n"},
    {"p13_every_texture_register", true, 0,
     "ps.1.3\ntex t0\ntex t1\ntex t2\ntex t3\nadd r0, t0, t1\nadd r1, t2, t3\nadd r0, r0, r1\n"},
    {"p12_arithmetic_only", true, 0, "ps.1.2\nmov r0, v0\n"},

    // ---- versions 1.1 to 1.3: rejected --------------------------------------------
    {"p11_texkill", false, 3, "ps.1.1\ntex t0\ntexkill t1\nmov r0, t0\n"},
    {"p11_texbem", false, 3, "ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1\n"},
    {"p11_texdp3_is_1_2", false, 3, "ps.1.1\ntex t0\ntexdp3 t1, t0\nmov r0, t1\n"},
    {"p11_texreg2rgb_is_1_2", false, 3, "ps.1.1\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1\n"},
    {"p12_texreg2rgb", false, 3, "ps.1.2\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1\n"},
    {"p13_texm3x3spec", false, 5,
     "ps.1.3\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0\nmov r0, t3\n"},
    {"p13_texm3x3vspec", false, 5,
     "ps.1.3\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3\n"},
    {"p11_third_texm3x3pad", false, 5,
     "ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3pad t3, t0\nmov r0, t3\n"},
    {"p11_texm3x2pad_source_modifier", false, 3, "ps.1.1\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0\nmov r0, t2\n"},
    {"p11_cnd_condition_not_r0a", false, 3, "ps.1.1\ntex t0\ncnd r0, t0.a, t0, c0\n"},
    {"p11_cnd_condition_r0_without_alpha", false, 3, "ps.1.1\ntex t0\ncnd r0, r0, t0, c0\n"},
    {"p11_1_4_register", false, 2, "ps.1.1\nmov r2, v0\n"},
    {"p11_1_4_mask", false, 2, "ps.1.1\nmov r0.rg, v0\n"},
    {"p11_1_4_replicate", false, 2, "ps.1.1\nmov r0, v0.r\n"},
    {"p11_1_4_modifier", false, 2, "ps.1.1\nmov_x8 r0, v0\n"},
    {"p11_texture_register_t4", false, 2, "ps.1.1\ntex t4\nmov r0, t4\n"},
    {"p11_phase", false, 3, "ps.1.1\ntex t0\nphase\nmov r0, t0\n"},
    {"p11_texld", false, 2, "ps.1.1\ntexld r0, t0\nmov r0, r0\n"},
    {"p11_texture_after_arithmetic", false, 3, "ps.1.1\nmov r0, v0\ntex t0\n"},

    // ---- no program ------------------------------------------------------------
    {"no_header", false, 1, "mov r0, v0\n"},
    {"version_2_0", false, 1, "ps.2.0\nmov r0, v0\n"},
    {"only_comments", false, 3, "; nothing\n\n// here"},
    {"empty", false, 1, ""},
};

/** Programs the translator accepts and the GL refuses when they are recorded: limits
    and rules of GL_ATI_fragment_shader that the PS 1.x grammar does not know. */
inline const PS1xProgram ps1xRefusedByTheGL[] = {
    {"three_constants_in_one_instruction", true, 0, "ps.1.4\nmad r0, c0, c1, c2\n"},
    {"secondary_colour_alpha", true, 0, "ps.1.4\nmov r0, c0\nphase\nadd r0, r0, v1\n"},
    {"dot4_alpha_alone", true, 0, "ps.1.4\nmov r0, c0\ndp4 r0.a, r0, c1\n"},
    {"nine_instructions_in_a_pass", true, 0,
     "ps.1.4\nmov r0, c0\nmov r1, c0\nmov r2, c0\nmov r3, c0\nmov r4, c0\nmov r5, c0\n"
     "add r0, r0, r1\nadd r0, r0, r2\nadd r0, r0, r3\n"},
    // a dependent read in the first phase leaves the second pass without arithmetic
    {"dependent_read_before_phase", true, 0, "ps.1.4\ntexcrd r0.rgb, t0\ntexld r1, r0\nmov r0, r1\n"},
};

}

#endif
