/*
 * Captions, hints and refusal texts that the screens share, each a LangTexts holding one text per
 * language in the order Portuguese, Spanish, English, so every screen uses the same wording for
 * the same action. Each constant is an inline variable, so every translation unit that includes
 * this header sees the same single object.
 */
#pragma once

#include "framework/LangDispatcher.h"

// Captions and hints that the localised bases share, in Portuguese, Spanish and English.
namespace norva::fw::texts {

// The ampersand marks the letter that Qt underlines and uses as the keyboard accelerator, so each
// language picks its own letter; "En&contra" and "E&xit" move it off the first letter.
inline const LangTexts Novo{"&Novo", "&Nuevo", "&New"};
inline const LangTexts Altera{"&Altera", "&Modifica", "&Edit"};
inline const LangTexts Exclui{"&Exclui", "&Borra", "&Delete"};
inline const LangTexts Localiza{"&Localiza", "En&contra", "&Find"};
inline const LangTexts Pesquisa{"&Pesquisa", "&Busca", "&Search"};
// The English text puts its accelerator on i, since &Find already claims F.
inline const LangTexts Filtro{"&Filtro", "&Filtro", "F&ilter"};
inline const LangTexts Imprime{"&Imprime", "&Imprime", "&Print"};
inline const LangTexts Sair{"&Sair", "&Salir", "E&xit"};
inline const LangTexts Grava{"&Grava", "&Graba", "&Save"};
inline const LangTexts Adiciona{"&Adiciona", "&Añade", "&Add"};
inline const LangTexts Modifica{"&Modifica", "&Modifica", "&Modify"};

// Unlike the captions above, the hints mark no accelerator letter.
inline const LangTexts HintFecharJanela{"Fechar a janela", "Cierra la ventana", "Close the window"};
inline const LangTexts HintFecharTela{"Fechar a tela", "Cierra la pantalla", "Close the screen"};

// Refusals of the record operations when the user's right is withheld.
inline const LangTexts SemDireitoIncluir{"Usuário sem permissão para incluir registros.",
                                         "Usuario sin permiso para incluir registros.",
                                         "You are not allowed to insert records."};
inline const LangTexts SemDireitoAlterar{"Usuário sem permissão para alterar registros.",
                                         "Usuario sin permiso para modificar registros.",
                                         "You are not allowed to change records."};
inline const LangTexts SemDireitoExcluir{"Usuário sem permissão para excluir registros.",
                                         "Usuario sin permiso para borrar registros.",
                                         "You are not allowed to delete records."};

} // namespace norva::fw::texts
